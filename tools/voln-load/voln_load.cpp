// voln-load: opens N connections to a town server, greets on each, then
// repeats a request mix for a bounded time or count, checks every reply and
// prints replies and bytes per second and latency percentiles.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/epoll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "program_info.h"
#include "message_framing.h"
#include "reply_check.h"
#include "short_slice.h"
#include "socket_util.h"

namespace {

using Clock = std::chrono::steady_clock;

// The parsed command line. The workers share one instance by reference, so it must stay unchanged
// and alive until their threads are joined.
struct Options {
    std::string host = "127.0.0.1";
    uint16_t port = 27000;
    int connections = 1;
    // 0 leaves the choice to main, which takes one thread per connection up to four.
    int threads = 0;
    double seconds = 10;
    long count = 0;  // requests per connection; 0: until the time is up
    // Relative weights, not percentages: a request kind is chosen with its weight divided by the
    // sum of the four.
    double area = 1, nodes = 0, whole = 0, greeting = 0;
    float radius = 600;
    float spread = 200;
    int batch = 16;
    double pingMs = 0;
};

constexpr const char* kUsage =
        "Usage: voln-load [--host A] [--port P] [--connections N] [--threads T]\n"
        "                 [--seconds S | --count K] [--mix area=1,nodes=1,whole=1,greeting=1]\n"
        "                 [--radius R] [--spread S] [--batch B] [--ping MS]\n"
        "  --count K    requests per connection (then --seconds is a time limit)\n"
        "  --mix        weights of Area, Nodes (each followed by NodeObjects for up\n"
        "               to B node ids the connection has not seen), WholeScene and\n"
        "               Greeting requests\n"
        "  --spread S   request points are drawn in [-S, S] on x and z\n"
        "  --ping MS    the server's configured delay, subtracted in the report;\n"
        "               each reply's time is then taken when the kernel received\n"
        "               it, so this client's own backlog is not counted\n"
        "  --help       show this text and end\n"
        "  --version    show the version and end\n";

void Usage() { std::fputs(kUsage, stdout); }

// Reads a comma-separated list of names with optional weights. For \"area=3,nodes\" the area
// weight is 3 and nodes, having no number, gets 1. An unknown name or a total that is not above
// zero is refused.
bool ParseMix(const std::string& text, Options& o) {
    // A given mix replaces the default entirely, so kinds that are not named are not requested.
    o.area = o.nodes = o.whole = o.greeting = 0;
    size_t at = 0;
    while (at < text.size()) {
        size_t comma = text.find(',', at);
        std::string item = text.substr(at, comma == std::string::npos ? std::string::npos : comma - at);
        size_t eq = item.find('=');
        std::string name = item.substr(0, eq);
        double w = eq == std::string::npos ? 1 : std::atof(item.c_str() + eq + 1);
        if (name == "area")
            o.area = w;
        else if (name == "nodes")
            o.nodes = w;
        else if (name == "whole")
            o.whole = w;
        else if (name == "greeting")
            o.greeting = w;
        else
            return false;
        if (comma == std::string::npos) break;
        at = comma + 1;
    }
    return o.area + o.nodes + o.whole + o.greeting > 0;
}

bool ParseArgs(int argc, char** argv, Options& o) {
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        // Steps i onto the value, so the loop's own increment then moves on to the next option.
        auto next = [&]() -> const char* { return i + 1 < argc ? argv[++i] : nullptr; };
        const char* v = nullptr;
        if (a == "--help" || a == "-h") return false;
        // Each option from here on takes a value, so it is fetched before the name is examined; an
        // option at the very end without one is an error.
        if (!(v = next())) return false;
        if (a == "--host")
            o.host = v;
        else if (a == "--port")
            o.port = static_cast<uint16_t>(std::atoi(v));
        else if (a == "--connections")
            o.connections = std::max(1, std::atoi(v));
        else if (a == "--threads")
            o.threads = std::max(1, std::atoi(v));
        else if (a == "--seconds")
            o.seconds = std::atof(v);
        else if (a == "--count")
            o.count = std::atol(v);
        else if (a == "--mix") {
            if (!ParseMix(v, o)) return false;
        } else if (a == "--radius")
            o.radius = static_cast<float>(std::atof(v));
        else if (a == "--spread")
            o.spread = static_cast<float>(std::atof(v));
        else if (a == "--batch")
            o.batch = std::max(1, std::atoi(v));
        else if (a == "--ping")
            o.pingMs = std::atof(v);
        else
            return false;
    }
    return true;
}

// The results of one worker, or of the whole run after merging. Each worker fills its own, so no
// locking is needed.
struct Tally {
    uint64_t replies = 0;
    uint64_t bytes = 0;
    uint64_t errors = 0;
    std::vector<uint32_t> latencyUs;
    // Up to when the reply was read here; only kept when latencyUs counts
    // up to the kernel's receipt.
    std::vector<uint32_t> readUs;
    std::string firstError;
    // Latencies are appended unsorted, so main sorts them after the last merge. The kept error
    // text is that of the first tally in merge order that has one, which need not be the earliest
    // in time.
    void Merge(Tally&& t) {
        replies += t.replies;
        bytes += t.bytes;
        errors += t.errors;
        latencyUs.insert(latencyUs.end(), t.latencyUs.begin(), t.latencyUs.end());
        readUs.insert(readUs.end(), t.readUs.begin(), t.readUs.end());
        if (firstError.empty()) firstError = std::move(t.firstError);
    }
};

// The state of one connection, which has at most one request in flight. out and outAt track the
// unsent part of that request, in collects its reply, and requested keeps the ids last asked for
// so that the reply can be checked against them.
struct LoadConnection {
    int fd = -1;
    bool connected = false;
    bool greeted = false;
    bool done = false;
    std::vector<uint8_t> out;
    size_t outAt = 0;
    std::vector<uint8_t> in;
    // The type byte of the request in flight, which decides how the reply is checked and whether
    // its node ids are followed up.
    uint8_t waitingFor = 0;
    std::vector<uint32_t> requested;
    // Node ids for the next NodeObjects request; while this is not empty, that request goes ahead
    // of the random mix.
    std::vector<uint32_t> followUp;
    std::set<uint32_t> seen;
    Clock::time_point sentAt;
    // When the kernel received the bytes of the last read (steady clock).
    std::optional<Clock::time_point> arrivedAt;
    // Requests made after the opening greeting, follow-ups included; this is what --count limits.
    long sent = 0;
};

// Drives a share of the connections from one thread with epoll. Once connected, a connection sends
// a greeting, and each complete, valid reply then triggers its next request, so the load is
// closed-loop: a slower server receives fewer requests. The vector of connections is sized at
// construction and never resized, because epoll events carry indexes into it.
class Worker {
public:
    Worker(const Options& o, int connections, unsigned seed)
        : options_(o), connections_(static_cast<size_t>(connections)), rng_(seed) {}

    Tally Run(Clock::time_point deadline) {
        // The latencies measured are the server's only if this thread, too,
        // gets its core soon after a reply comes.
        sched::AskForShortSlice(std::chrono::microseconds(100));
        epollFd_ = epoll_create1(EPOLL_CLOEXEC);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(options_.port);
        inet_pton(AF_INET, options_.host.c_str(), &a.sin_addr);
        for (size_t i = 0; i < connections_.size(); ++i) {
            LoadConnection& c = connections_[i];
            c.fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
            int on = 1;
            // Requests are small; without this option the kernel could hold one back to join it
            // with later data, and that wait would show up as latency.
            setsockopt(c.fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
            if (options_.pingMs > 0) setsockopt(c.fd, SOL_SOCKET, SO_TIMESTAMPNS, &on, sizeof on);
            int r = connect(c.fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
            if (r != 0 && errno != EINPROGRESS) {
                Fail(c, std::string("connect: ") + std::strerror(errno));
                continue;
            }
            epoll_event ev{};
            // Writability is watched from the start because it is how a non-blocking connect
            // reports that it has finished.
            ev.events = EPOLLIN | EPOLLOUT;
            ev.data.u64 = i;
            epoll_ctl(epollFd_, EPOLL_CTL_ADD, c.fd, &ev);
            ++liveConnections_;
        }
        epoll_event events[256];
        while (liveConnections_ > 0) {
            int left = static_cast<int>(
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count());
            // Time is up: requests still in flight are dropped and count neither as replies nor as
            // errors.
            if (left <= 0) break;
            // The wait ends at the deadline or after one second, whichever is sooner. More than
            // 256 ready connections are simply reported by the following calls.
            int n = epoll_wait(epollFd_, events, 256, std::min(left, 1000));
            for (int k = 0; k < n; ++k) Event(connections_[events[k].data.u64], events[k].events, deadline);
        }
        // Connections cut off by the deadline are closed here directly; finished ones already have
        // fd -1.
        for (LoadConnection& c : connections_)
            if (c.fd >= 0) close(c.fd);
        close(epollFd_);
        // tally_ is a member, so without the explicit move the return would copy its latency
        // vectors.
        return std::move(tally_);
    }

private:
    void Fail(LoadConnection& c, const std::string& why) {
        ++tally_.errors;
        if (tally_.firstError.empty()) tally_.firstError = why;
        Finish(c);
    }
    void Finish(LoadConnection& c) {
        // A connection can be finished once only, so it is not closed or subtracted from the live
        // count twice.
        if (c.done) return;
        c.done = true;
        if (c.fd >= 0) {
            close(c.fd);
            c.fd = -1;
            --liveConnections_;
        }
    }
    // Writability is requested only while output is pending. The events are level-triggered, so an
    // idle socket with room in its send buffer would otherwise wake the loop without end.
    void Want(LoadConnection& c, bool write) {
        epoll_event ev{};
        ev.events = EPOLLIN | (write ? EPOLLOUT : 0u);
        // The position in the vector identifies the connection, as it did when the socket was
        // registered; a modification replaces the stored data, so it must be given again.
        ev.data.u64 = static_cast<uint64_t>(&c - connections_.data());
        epoll_ctl(epollFd_, EPOLL_CTL_MOD, c.fd, &ev);
    }
    void Send(LoadConnection& c, std::vector<uint8_t> message) {
        // Byte 10 of a framed message is its type. It has to be read before the message is moved
        // away on the next line.
        c.waitingFor = message[10];
        c.out = std::move(message);
        c.outAt = 0;
        // Taken before the first byte is sent, so time spent waiting for room in the send buffer
        // counts as latency.
        c.sentAt = Clock::now();
        Flush(c);
    }
    void Flush(LoadConnection& c) {
        while (c.outAt < c.out.size()) {
            // With MSG_NOSIGNAL a connection closed by the peer gives an error here instead of a
            // SIGPIPE that would end the whole program.
            ssize_t r = send(c.fd, c.out.data() + c.outAt, c.out.size() - c.outAt, MSG_NOSIGNAL);
            // The send buffer is full. outAt keeps the position, and the next writable event
            // resumes from there.
            if (r < 0 && errno == EAGAIN) {
                Want(c, true);
                return;
            }
            if (r <= 0) return Fail(c, std::string("send: ") + std::strerror(errno));
            c.outAt += static_cast<size_t>(r);
        }
        Want(c, false);
    }
    // recv, and with receive stamps on, the time the kernel took the bytes in.
    ssize_t Receive(LoadConnection& c, uint8_t* buf, size_t size) {
        if (options_.pingMs <= 0) return recv(c.fd, buf, size, 0);
        iovec into{buf, size};
        alignas(cmsghdr) char control[CMSG_SPACE(sizeof(timespec))];
        msghdr m{};
        m.msg_iov = &into;
        m.msg_iovlen = 1;
        m.msg_control = control;
        m.msg_controllen = sizeof control;
        ssize_t r = recvmsg(c.fd, &m, 0);
        if (r <= 0) return r;
        // Cleared first, so a read that brings no stamp cannot pass off an earlier one as its own.
        c.arrivedAt.reset();
        if (const std::optional<timespec> stamp = ReceiveStampOf(m)) {
            timespec wall;
            clock_gettime(CLOCK_REALTIME, &wall);
            const Clock::time_point now = Clock::now();
            // The stamp is wall-clock time while latencies use the steady clock, so its age is
            // worked out on the wall clock and then taken off the steady time. For a stamp of
            // 12.999 s read at 13.001 s, the parts are 1 s and -998 ms, which make 2 ms.
            const auto ago = std::chrono::seconds(wall.tv_sec - stamp->tv_sec) + std::chrono::nanoseconds(wall.tv_nsec - stamp->tv_nsec);
            // A wall clock set back meanwhile: the read time is all there is.
            if (ago.count() >= 0) c.arrivedAt = now - std::chrono::duration_cast<Clock::duration>(ago);
        }
        return r;
    }
    float Coordinate() { return std::uniform_real_distribution<float>(-options_.spread, options_.spread)(rng_); }
    void NextRequest(LoadConnection& c, Clock::time_point deadline) {
        // Both limits are checked between requests, so a connection ends after a complete reply
        // and never partway through one.
        if ((options_.count > 0 && c.sent >= options_.count) || Clock::now() >= deadline) return Finish(c);
        ++c.sent;
        if (!c.followUp.empty()) {
            // The ids move to requested because CheckReply needs them when the answer comes; the
            // explicit clear then guarantees an empty list, which a move alone does not promise.
            c.requested = std::move(c.followUp);
            c.followUp.clear();
            return Send(c, wire::NodeObjectsRequest(c.requested));
        }
        // The draw falls on a line made of the weights laid end to end. With area=1, nodes=1 and
        // whole=0.5 it lies between 0 and 2.5: 0.4 picks area, 1.7 picks nodes and 2.2 picks
        // whole.
        double pick = std::uniform_real_distribution<double>(0, options_.area + options_.nodes + options_.whole + options_.greeting)(rng_);
        wire::PointRadius p{Coordinate(), 0, Coordinate(), options_.radius};
        if (pick < options_.area) return Send(c, wire::AreaRequest(p));
        if (pick < options_.area + options_.nodes) return Send(c, wire::NodesRequest(p));
        if (pick < options_.area + options_.nodes + options_.whole) return Send(c, wire::WholeSceneRequest());
        Send(c, wire::GreetingRequest());
    }
    // Moves one connection forward: finish connecting, send what is pending, read once, and act if
    // the reply is now complete. One read per event is enough, since unread bytes raise the event
    // again.
    void Event(LoadConnection& c, uint32_t events, Clock::time_point deadline) {
        if (c.done) return;
        if (!c.connected && (events & (EPOLLOUT | EPOLLERR | EPOLLHUP))) {
            int err = 0;
            socklen_t len = sizeof err;
            // A non-blocking connect leaves its outcome in SO_ERROR; the event alone does not tell
            // success from failure.
            getsockopt(c.fd, SOL_SOCKET, SO_ERROR, &err, &len);
            if (err != 0) return Fail(c, std::string("connect: ") + std::strerror(err));
            c.connected = true;
            return Send(c, wire::GreetingRequest());
        }
        if ((events & EPOLLOUT) && c.outAt < c.out.size()) Flush(c);
        // Flush may have failed and closed the socket, so done is checked again before reading.
        if (c.done || !(events & (EPOLLIN | EPOLLHUP | EPOLLERR))) return;
        uint8_t buf[65536];
        ssize_t r = Receive(c, buf, sizeof buf);
        if (r < 0 && errno == EAGAIN) return;
        if (r <= 0) return Fail(c, "server closed the connection");
        c.in.insert(c.in.end(), buf, buf + r);
        wire::FrameCheck frame = wire::CheckFrame(c.in, 1u << 30);
        if (frame.status == wire::FrameStatus::InvalidLength) return Fail(c, "reply with an invalid length");
        // An incomplete reply stays in c.in, and the next read is appended to it.
        if (frame.status != wire::FrameStatus::Complete) return;
        // With a single request in flight nothing may follow its reply, so extra bytes mean that
        // the two sides are out of step.
        if (frame.size != c.in.size()) return Fail(c, "more bytes than one reply");
        // Taken before CheckReply, so the cost of checking the content is not counted as latency.
        const Clock::time_point readAt = Clock::now();
        auto latency = std::chrono::duration_cast<std::chrono::microseconds>(c.arrivedAt.value_or(readAt) - c.sentAt).count();
        auto readLatency = std::chrono::duration_cast<std::chrono::microseconds>(readAt - c.sentAt).count();
        std::string problem = CheckReply(c.waitingFor, c.in, c.requested);
        if (!problem.empty()) return Fail(c, problem);
        // The opening greeting is checked like any other reply but left out of the figures, so
        // connection set-up does not colour them.
        if (c.greeted) {
            ++tally_.replies;
            tally_.bytes += c.in.size();
            // Clamped before narrowing, so a negative or very long time cannot wrap round to a
            // misleading value.
            tally_.latencyUs.push_back(static_cast<uint32_t>(std::clamp<int64_t>(latency, 0, UINT32_MAX)));
            if (c.arrivedAt) tally_.readUs.push_back(static_cast<uint32_t>(std::clamp<int64_t>(readLatency, 0, UINT32_MAX)));
        }
        c.greeted = true;
        if (c.waitingFor == static_cast<uint8_t>(wire::MessageType::Nodes)) {
            for (uint32_t id : NodeIdsOf(c.in)) {
                // The limit is tested before the id is marked as seen, so ids beyond the batch
                // stay unseen and can be followed up after a later Nodes reply.
                if (c.followUp.size() >= static_cast<size_t>(options_.batch)) break;
                if (c.seen.insert(id).second) c.followUp.push_back(id);
            }
        }
        c.in.clear();
        NextRequest(c, deadline);
    }

    const Options& options_;
    std::vector<LoadConnection> connections_;
    std::mt19937 rng_;
    int epollFd_ = -1;
    int liveConnections_ = 0;
    Tally tally_;
};

// Nearest-rank percentile of sorted microseconds, returned in milliseconds. For 250 samples p99 is
// rank ceil(247.5) = 248, the element at index 247. The clamp keeps the rank within the samples,
// and an empty list gives 0.
double Percentile(const std::vector<uint32_t>& sorted, double p) {
    if (sorted.empty()) return 0;
    size_t k = static_cast<size_t>(std::ceil(p / 100.0 * static_cast<double>(sorted.size())));
    k = std::clamp<size_t>(k, 1, sorted.size());
    return sorted[k - 1] / 1000.0;
}

}  // namespace

int main(int argc, char** argv) {
    // Line buffering makes each report line appear as it is printed, even when the output goes to
    // a pipe or file.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    static constexpr std::string_view kValueOptions[] = {"--host",   "--port",   "--connections", "--threads",
                                                         "--seconds", "--count", "--mix",         "--radius",
                                                         "--spread", "--batch",  "--ping"};
    if (PrintInfoRequested(argc, argv, "voln-load", kUsage, kValueOptions)) return 0;
    Options o;
    if (!ParseArgs(argc, argv, o)) {
        Usage();
        return 2;
    }
    int threads = o.threads > 0 ? o.threads : std::min(o.connections, 4);
    // No more threads than connections, so each worker has at least one: 8 threads asked for with
    // 3 connections become 3.
    threads = std::min(threads, o.connections);
    auto start = Clock::now();
    // One deadline for all workers, fixed before the threads start, so the time spent connecting
    // is part of it.
    auto deadline = start + std::chrono::milliseconds(static_cast<int64_t>(o.seconds * 1000));
    std::vector<Tally> tallies(static_cast<size_t>(threads));
    std::vector<std::thread> pool;
    for (int t = 0; t < threads; ++t) {
        // The remainder goes to the first threads one by one: 10 connections over 4 threads are
        // shared as 3, 3, 2 and 2.
        int share = o.connections / threads + (t < o.connections % threads ? 1 : 0);
        // t and share are captured by value because both change or end with the iteration while
        // the thread runs on.
        pool.emplace_back([&, t, share] {
            // Each thread writes to its own element of a vector that already has its full size.
            // The fixed seeds give each worker the same random sequence on every run.
            tallies[static_cast<size_t>(t)] = Worker(o, share, 1234u + static_cast<unsigned>(t)).Run(deadline);
        });
    }
    for (auto& th : pool) th.join();
    double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
    Tally all;
    for (Tally& t : tallies) all.Merge(std::move(t));
    // Percentile and the minimum and maximum below all rely on this order.
    std::sort(all.latencyUs.begin(), all.latencyUs.end());
    double p50 = Percentile(all.latencyUs, 50), p99 = Percentile(all.latencyUs, 99),
           p999 = Percentile(all.latencyUs, 99.9);
    std::printf("connections %d, threads %d, %.2f s, mix area=%g nodes=%g whole=%g greeting=%g\n", o.connections,
                threads, elapsed, o.area, o.nodes, o.whole, o.greeting);
    std::printf("replies %llu (%.0f/s), bytes %llu (%.2f MiB/s)\n", static_cast<unsigned long long>(all.replies),
                all.replies / elapsed, static_cast<unsigned long long>(all.bytes), all.bytes / elapsed / 1048576.0);
    // The minimum shows whether any reply came before its delay.
    double least = all.latencyUs.empty() ? 0 : all.latencyUs.front() / 1000.0;
    // The maximum is the worst a client waited: the delay's tail.
    double most = all.latencyUs.empty() ? 0 : all.latencyUs.back() / 1000.0;
    std::printf("latency ms: min %.3f p50 %.3f p99 %.3f p99.9 %.3f max %.3f\n", least, p50, p99, p999, most);
    std::printf("over the ping of %g ms: min %.3f p50 %.3f p99 %.3f p99.9 %.3f max %.3f\n", o.pingMs, least - o.pingMs,
                p50 - o.pingMs, p99 - o.pingMs, p999 - o.pingMs, most - o.pingMs);
    // There are entries here only if --ping was given and the kernel supplied receive stamps;
    // otherwise the latencies above already run up to the read.
    if (!all.readUs.empty()) {
        // What this client's own backlog added: the time each reply waited to be read.
        std::sort(all.readUs.begin(), all.readUs.end());
        std::printf("as read by this client, over the ping: p50 %.3f p99 %.3f max %.3f\n",
                    Percentile(all.readUs, 50) - o.pingMs, Percentile(all.readUs, 99) - o.pingMs,
                    all.readUs.back() / 1000.0 - o.pingMs);
    }
    std::printf("errors %llu%s%s\n", static_cast<unsigned long long>(all.errors), all.errors ? ": " : "",
                all.firstError.c_str());
    // A run without errors but also without a counted reply is a failure too, so a script cannot
    // mistake an idle run for a good one.
    return all.errors == 0 && all.replies > 0 ? 0 : 1;
}
