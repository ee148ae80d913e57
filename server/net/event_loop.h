#pragma once
#include <sys/epoll.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "connection.h"
#include "query_answer.h"
#include "thread_safety.h"

namespace net {

// What other threads hand a network loop: answers from the reply threads and
// new connections from the accepting loop.
struct HandedOver {
    std::vector<QueryAnswer> answers;
    std::vector<std::unique_ptr<Connection>> connections;
    bool Empty() const { return answers.empty() && connections.empty(); }
};

// One network thread's wait: an epoll set, an eventfd that wakes it, and
// the hand-over from other threads. Knows nothing of connections beyond ids.
class EventLoop {
public:
    using Clock = std::chrono::steady_clock;

    EventLoop();
    ~EventLoop();
    EventLoop(const EventLoop&) = delete;
    EventLoop& operator=(const EventLoop&) = delete;

    bool Ready() const { return epollFd_ >= 0 && wakeFd_ >= 0; }
    // The id kWakeId is the loop's own.
    static constexpr uint64_t kWakeId = 1;

    // Sets what fd is watched for under id; 0 takes it out of the set.
    // `current` is what is registered now (0: not in the set).
    bool Watch(int fd, uint64_t id, uint32_t current, uint32_t wanted);

    // Sleeps until an event, a hand-over or the deadline (none: no limit);
    // a hand-over waiting already makes it look without sleeping. Returns
    // the number of events, or -1 with errno set.
    int Wait(epoll_event* events, int capacity, std::optional<Clock::time_point> deadline) EXCLUDES(handMutex_);
    void Wake();

    // From any thread: push runs under the hand-over lock; the loop is
    // woken if it sleeps and has not been woken for it yet.
    template <typename Push>
    void HandOver(Push push) EXCLUDES(handMutex_) {
        bool wake = false;
        {
            MutexLock lock(handMutex_);
            push(handed_);
            wake = asleep_ && !handSignalled_;
            handSignalled_ = handSignalled_ || wake;
        }
        if (wake) Wake();
    }
    // Everything handed over since the last take.
    HandedOver TakeHandedOver() EXCLUDES(handMutex_);

private:
    int epollFd_ = -1;
    int wakeFd_ = -1;

    Mutex handMutex_;
    HandedOver handed_ GUARDED_BY(handMutex_);
    // Woken for what was handed over and not taken yet.
    bool handSignalled_ GUARDED_BY(handMutex_) = false;
    // It waits for events (or is about to).
    bool asleep_ GUARDED_BY(handMutex_) = false;
};

}  // namespace net
