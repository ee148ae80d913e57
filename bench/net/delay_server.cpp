// The yardstick for the server's delayed replies: one thread that only delays.
// It answers every request with a greeting PING_MS after the request came,
// waiting in epoll on a single timerfd armed for the earliest reply due. With
// one fixed delay, replies fall due in the order their requests came, so a
// queue is the whole schedule.
// Usage: net_delay_server PORT PING_MS   (127.0.0.1; runs until killed)
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/epoll.h>
#include <sys/socket.h>
#include <sys/timerfd.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <unordered_map>
#include <vector>

#include "message_framing.h"
#include "message_type.h"
#include "payloads.h"

namespace {

using Clock = std::chrono::steady_clock;

// What one client has pending in each direction. Input holds received bytes not yet cut into
// requests; output holds replies, of which the first sent bytes have already gone out. The flag
// watchingOutput mirrors whether epoll is asked for EPOLLOUT on this descriptor, and Flush keeps
// the two in step.
struct Connection {
    int fd = -1;
    std::vector<uint8_t> input;
    std::vector<uint8_t> output;
    size_t sent = 0;
    bool watchingOutput = false;
};

// One reply owed. It names its connection by descriptor and serial instead of by pointer, because
// the connection may be closed before the reply falls due.
struct Due {
    Clock::time_point at;
    int fd;
    uint64_t serial;  // the connection's, so a reused descriptor gets no stale reply
};

// Requests larger than this are not ours: the connection is closed.
constexpr size_t kMaxInput = 1 << 16;

class DelayServer {
public:
    DelayServer(uint16_t port, int pingMs) : delay_(std::chrono::milliseconds(pingMs)) {
        listener_ = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        const int one = 1;
        setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(port);
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (bind(listener_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || listen(listener_, 1024) != 0) {
            std::perror("listen");
            std::exit(1);
        }
        epoll_ = epoll_create1(EPOLL_CLOEXEC);
        timer_ = timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC);
        Watch(listener_, EPOLLIN);
        Watch(timer_, EPOLLIN);
        const auto greeting = wire::EncodeGreeting(wire::GreetingText());
        // Framed once and copied to every connection, so a request costs no encoding.
        reply_ = wire::FrameMessage(0, uint8_t(wire::MessageType::Greeting), greeting);
    }

    void Run() {
        epoll_event events[256];
        for (;;) {
            const int n = epoll_wait(epoll_, events, 256, -1);
            if (n < 0 && errno == EINTR) continue;
            for (int i = 0; i < n; ++i) {
                const int fd = events[i].data.fd;
                if (fd == listener_)
                    Accept();
                else if (fd == timer_)
                    SendDue();
                else
                    Serve(fd, events[i].events);
            }
        }
    }

private:
    // Registers level-triggered interest: a descriptor is reported again for as long as it stays
    // ready, so a handler may stop early without losing an event. Run tells the listener, the
    // timer and the clients apart by the descriptor stored here.
    void Watch(int fd, uint32_t events) {
        epoll_event e{};
        e.events = events;
        e.data.fd = fd;
        epoll_ctl(epoll_, EPOLL_CTL_ADD, fd, &e);
    }

    // Takes every waiting connection in one go; the listener is non-blocking, so accept4 fails
    // once none is left and ends the loop.
    void Accept() {
        for (;;) {
            const int fd = accept4(listener_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
            if (fd < 0) return;
            const int one = 1;
            setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
            Connection& c = connections_[fd];
            c = Connection{};
            c.fd = fd;
            // Serials start at 1 and are not reused, so a Due left from an earlier connection on
            // the same descriptor number cannot match.
            serials_[fd] = ++lastSerial_;
            Watch(fd, EPOLLIN);
        }
    }

    // Destroys the Connection, so a reference to it is dead afterwards; Serve returns at once
    // after calling this. Replies still owed stay in due_ and are dropped by SendDue when their
    // time comes.
    void Close(int fd) {
        epoll_ctl(epoll_, EPOLL_CTL_DEL, fd, nullptr);
        close(fd);
        connections_.erase(fd);
        serials_.erase(fd);
    }

    void Serve(int fd, uint32_t events) {
        auto it = connections_.find(fd);
        if (it == connections_.end()) return;
        Connection& c = it->second;
        if (events & EPOLLOUT) Flush(c);
        // Writability alone says nothing about input, so the read is skipped. A hang-up or error
        // does go on to recv, which reports it and leads to Close.
        if (!(events & (EPOLLIN | EPOLLHUP | EPOLLERR))) return;
        uint8_t buffer[16384];
        for (;;) {
            const ssize_t r = recv(fd, buffer, sizeof buffer, 0);
            // An end of stream closes the connection at once, even if replies to it are still due.
            if (r == 0 || (r < 0 && errno != EAGAIN && errno != EINTR)) return Close(fd);
            if (r < 0) break;
            c.input.insert(c.input.end(), buffer, buffer + r);
            if (c.input.size() > kMaxInput) return Close(fd);
        }
        // Offset of the first byte not yet taken as a request. With two and a half requests in the
        // input, the loop queues two replies, stops at the incomplete third and leaves its half
        // for the next read.
        size_t at = 0;
        for (;;) {
            const wire::FrameCheck f = wire::CheckFrame(std::span(c.input).subspan(at));
            if (f.status == wire::FrameStatus::InvalidLength) return Close(fd);
            if (f.status != wire::FrameStatus::Complete) break;
            at += f.size;
            const bool wasIdle = due_.empty();
            due_.push_back({Clock::now() + delay_, fd, serials_[fd]});
            // If the queue already held a reply, the timer is set for it, and the new one cannot
            // be due earlier because the delay is fixed. Only the first entry needs the timer
            // armed.
            if (wasIdle) Arm();
        }
        c.input.erase(c.input.begin(), c.input.begin() + ptrdiff_t(at));
    }

    // Sets the timer to the absolute time of the front entry, or disarms it when the queue is
    // empty, since an all-zero value means that to timerfd. A due time of 5,250,000,000 ns becomes
    // 5 s and 250,000,000 ns. A time already past fires at once, which is how a ping of 0 works.
    void Arm() {
        itimerspec t{};
        if (!due_.empty()) {
            const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(due_.front().at.time_since_epoch());
            t.it_value.tv_sec = ns.count() / 1000000000;
            t.it_value.tv_nsec = ns.count() % 1000000000;
            // A due time of exactly zero would disarm the timer instead of firing it, so it is
            // moved by one nanosecond.
            if (t.it_value.tv_sec == 0 && t.it_value.tv_nsec == 0) t.it_value.tv_nsec = 1;
        }
        timerfd_settime(timer_, TFD_TIMER_ABSTIME, &t, nullptr);
    }

    void SendDue() {
        uint64_t expirations;
        // The expiry count must be read off, or epoll would go on reporting the timer as ready.
        // The descriptor is non-blocking, so the loop ends when nothing is left.
        while (read(timer_, &expirations, sizeof expirations) > 0) {
        }
        const auto now = Clock::now();
        while (!due_.empty() && due_.front().at <= now) {
            // Copied, because pop_front destroys the entry.
            const Due d = due_.front();
            due_.pop_front();
            auto it = connections_.find(d.fd);
            if (it == connections_.end() || serials_[d.fd] != d.serial) continue;
            Connection& c = it->second;
            c.output.insert(c.output.end(), reply_.begin(), reply_.end());
            Flush(c);
        }
        Arm();
    }

    // Sends as much as the socket takes and keeps the rest for the next EPOLLOUT. It does not
    // close on a failed send: the caller's reference stays valid, and the error is left for Serve
    // to meet in recv.
    void Flush(Connection& c) {
        while (c.sent < c.output.size()) {
            const ssize_t s = send(c.fd, c.output.data() + c.sent, c.output.size() - c.sent, MSG_NOSIGNAL);
            if (s < 0 && errno == EINTR) continue;
            if (s < 0) break;
            c.sent += size_t(s);
        }
        if (c.sent == c.output.size()) {
            c.output.clear();
            c.sent = 0;
        }
        // Nothing to change when epoll already watches for output exactly when some is left. This
        // spares a system call for each reply that goes out whole.
        if (c.output.empty() == !c.watchingOutput) return;
        c.watchingOutput = !c.output.empty();
        epoll_event e{};
        e.events = EPOLLIN | (c.watchingOutput ? uint32_t(EPOLLOUT) : 0u);
        e.data.fd = c.fd;
        epoll_ctl(epoll_, EPOLL_CTL_MOD, c.fd, &e);
    }

    // One value for all requests: the order of due_, and with it the single timer, depends on
    // this.
    const Clock::duration delay_;
    int listener_ = -1, epoll_ = -1, timer_ = -1;
    std::vector<uint8_t> reply_;
    std::unordered_map<int, Connection> connections_;
    std::unordered_map<int, uint64_t> serials_;
    uint64_t lastSerial_ = 0;
    std::deque<Due> due_;
};

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s PORT PING_MS\n", argv[0]);
        return 2;
    }
    const long port = std::strtol(argv[1], nullptr, 10), ping = std::strtol(argv[2], nullptr, 10);
    // Text that is no number reads as port 0 and is refused here, before the port is narrowed to
    // 16 bits.
    if (port <= 0 || port > 65535 || ping < 0 || ping > 60000) {
        std::fprintf(stderr, "%s: port 1..65535 and ping 0..60000 ms\n", argv[0]);
        return 2;
    }
    std::signal(SIGPIPE, SIG_IGN);
    DelayServer(uint16_t(port), int(ping)).Run();
}
