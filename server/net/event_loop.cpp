#include "event_loop.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <ctime>

namespace net {

EventLoop::EventLoop() {
    epollFd_ = epoll_create1(EPOLL_CLOEXEC);
    wakeFd_ = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    epoll_event ev{};
    // Edge-triggered: every write wakes the loop, which then need not read
    // the counter back (one system call less per wake; it would take ages
    // of writes to fill).
    ev.events = EPOLLIN | EPOLLET;
    ev.data.u64 = kWakeId;
    if (epollFd_ >= 0 && wakeFd_ >= 0 && epoll_ctl(epollFd_, EPOLL_CTL_ADD, wakeFd_, &ev) != 0) {
        close(wakeFd_);
        wakeFd_ = -1;
    }
}

EventLoop::~EventLoop() {
    // No other thread hands over any more.
    MutexLock lock(handMutex_);
    for (auto& c : handed_.connections) close(c->fd);
    if (epollFd_ >= 0) close(epollFd_);
    if (wakeFd_ >= 0) close(wakeFd_);
}

bool EventLoop::Watch(int fd, uint64_t id, uint32_t current, uint32_t wanted) {
    if (wanted == current) return true;
    if (wanted == 0) return epoll_ctl(epollFd_, EPOLL_CTL_DEL, fd, nullptr) == 0;
    epoll_event ev{};
    ev.events = wanted;
    ev.data.u64 = id;
    return epoll_ctl(epollFd_, current == 0 ? EPOLL_CTL_ADD : EPOLL_CTL_MOD, fd, &ev) == 0;
}

void EventLoop::Wake() {
    if (wakeFd_ < 0) return;
    uint64_t one = 1;
    [[maybe_unused]] ssize_t r = write(wakeFd_, &one, sizeof one);
}

int EventLoop::Wait(epoll_event* events, int capacity, std::optional<Clock::time_point> deadline) {
    timespec wait{};
    bool timed = deadline.has_value();
    if (timed) {
        auto ns = std::max<int64_t>(
            0, std::chrono::duration_cast<std::chrono::nanoseconds>(*deadline - Clock::now()).count());
        wait.tv_sec = static_cast<time_t>(ns / 1000000000);
        wait.tv_nsec = static_cast<long>(ns % 1000000000);
    }
    {
        // Other threads write the wake-up only while this one sleeps.
        MutexLock lock(handMutex_);
        if (!handed_.Empty()) {
            wait = {};
            timed = true;
        }
        asleep_ = true;
    }
    int n = epoll_pwait2(epollFd_, events, capacity, timed ? &wait : nullptr, nullptr);
    int err = errno;
    {
        MutexLock lock(handMutex_);
        asleep_ = false;
    }
    errno = err;
    return n;
}

HandedOver EventLoop::TakeHandedOver() {
    HandedOver taken;
    MutexLock lock(handMutex_);
    if (handed_.Empty()) return taken;
    std::swap(taken, handed_);
    handSignalled_ = false;
    return taken;
}

}  // namespace net
