#pragma once
#include <cstdint>
#include <string>

namespace town {

// Progress of one long build step, as whole lines "step: N%" on standard
// error, in tenths that only rise; shown only while standard error is a
// terminal (standard output's lines are fixed), or when the environment sets
// TOWN_PROGRESS=1 (./run reads them from the server's log).
class Progress {
public:
    Progress(std::string step, uint64_t total, bool wanted);
    // done counts what is finished so far; a smaller count than before
    // shows nothing.
    void Update(uint64_t done);
    void Finish();

private:
    std::string step_;
    uint64_t total_;
    bool shown_;
    int lastTenth_ = -1;
};

// Fields of more cells than this show their progress.
constexpr uint64_t kProgressCells = 100000;

// Whether progress lines are written at all: standard error is a terminal, or
// TOWN_PROGRESS is 1.
bool ProgressWanted();

}  // namespace town
