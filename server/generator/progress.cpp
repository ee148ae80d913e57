/*
 * Reports a step's progress on standard error, in tenths and only when a new tenth is reached.
 */
#include "progress.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

namespace town {

bool ProgressWanted() {
    const char* forced = std::getenv("TOWN_PROGRESS");
    if (forced && std::strcmp(forced, "1") == 0) return true;
    return isatty(STDERR_FILENO);
}

Progress::Progress(std::string step, uint64_t total, bool wanted)
    : step_(std::move(step)), total_(total), shown_(wanted && total > 0 && ProgressWanted()) {}

void Progress::Update(uint64_t done) {
    if (!shown_) return;
    // Rounded down, so 199 of 200 gives 9 and 100% waits for the last item. total_ is above 0
    // here, since shown_ requires it.
    int tenth = done >= total_ ? 10 : static_cast<int>(done * 10 / total_);
    if (tenth <= lastTenth_) return;
    lastTenth_ = tenth;
    std::fprintf(stderr, "%s: %d%%\n", step_.c_str(), tenth * 10);
    std::fflush(stderr);
}

void Progress::Finish() { Update(total_); }

}  // namespace town
