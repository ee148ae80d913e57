#pragma once
#include <cstdint>
#include <string>

namespace town {

// Progress of one long build step, as whole lines on standard error, only while
// standard error is a terminal (standard output's lines are fixed).
class Progress {
public:
    Progress(std::string step, uint64_t total, bool wanted);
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

}  // namespace town
