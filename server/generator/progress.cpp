#include "progress.h"

#include <cstdio>
#include <unistd.h>

namespace town {

Progress::Progress(std::string step, uint64_t total, bool wanted)
    : step_(std::move(step)), total_(total), shown_(wanted && total > 0 && isatty(STDERR_FILENO)) {}

void Progress::Update(uint64_t done) {
    if (!shown_) return;
    int tenth = static_cast<int>(done * 10 / total_);
    if (tenth > 10) tenth = 10;
    if (tenth == lastTenth_) return;
    lastTenth_ = tenth;
    std::fprintf(stderr, "%s: %d%%\n", step_.c_str(), tenth * 10);
    std::fflush(stderr);
}

void Progress::Finish() { Update(total_); }

}  // namespace town
