#pragma once
#include <chrono>
#include <thread>

namespace testing_support {

// Asks `done` every few milliseconds until it holds or the time is up, for
// states that give no notification (another process's descriptors, /proc);
// the result of the last ask.
template <typename Done>
bool PollUntil(Done&& done, std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        if (done()) return true;
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

}  // namespace testing_support
