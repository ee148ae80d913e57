#pragma once
// How long a peer has been silent while we wait for it. Only the time each
// wait asked for is counted, at most one slice per wait, so a stall of this
// process itself (stopped, swapped out, a slow frame between two calls) never
// counts against the peer.
#include <chrono>

class SilenceClock {
public:
    using Duration = std::chrono::milliseconds;

    explicit SilenceClock(Duration limit = Duration(10000), Duration slice = Duration(250))
        : limit_(limit), slice_(slice) {}

    // The peer was heard from (or a new wait for it begins).
    void Heard() { silent_ = Duration(0); }
    // How long the next wait may be: a slice, never past the limit.
    Duration NextWait() const;
    // A wait that asked for `asked` took `took` and heard nothing.
    void Waited(Duration asked, Duration took);
    bool Expired() const { return silent_ >= limit_; }
    Duration Silent() const { return silent_; }

private:
    Duration limit_, slice_;
    Duration silent_{0};
};
