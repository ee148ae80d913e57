#include "network_engine.h"

#include <arpa/inet.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <new>
#include <system_error>
#include <thread>

#include "console_line.h"
#include "message_header.h"
#include "network_loop.h"
#include "server_clock.h"
#include "socket_util.h"
#include "usable_cores.h"

namespace net {

namespace {

// Small replies are made on the loop that sends them, so each usable core
// needs a loop of its own to take part.
constexpr unsigned kMaxDefaultNetworkThreads = 64;

}  // namespace

size_t DefaultMemoryBudget() {
    long pages = sysconf(_SC_PHYS_PAGES);
    long pageSize = sysconf(_SC_PAGESIZE);
    if (pages <= 0 || pageSize <= 0) return size_t{1} << 30;
    return static_cast<size_t>(pages) / 16 * static_cast<size_t>(pageSize);
}

unsigned DefaultNetworkThreads(unsigned cores) { return std::clamp(cores, 1u, kMaxDefaultNetworkThreads); }

unsigned DefaultNetworkThreads() { return DefaultNetworkThreads(UsableCores()); }

NetworkEngine::NetworkEngine(EngineOptions options, QueryHandler handler)
    : options_(std::move(options)),
      handler_(std::move(handler)),
      budget_(options_.memoryBudget ? options_.memoryBudget : DefaultMemoryBudget()),
      replyThreads_(options_.replyThreads ? options_.replyThreads : UsableCores()),
      cores_(UsableCores()) {
    unsigned loops = options_.networkThreads ? options_.networkThreads : DefaultNetworkThreads();
    if (options_.metrics) {
        metrics_ = std::make_unique<metrics::ServerMetrics>(loops);
        // Read on the endpoint's thread: only atomics the loops publish anyway.
        metrics_->SetLive([this] {
            metrics::LiveFigures live;
            for (const auto& loop : loops_) live.connectionsPerLoop.push_back(loop->ConnectionCount());
            live.heldBytes = TotalHeld();
            live.budgetBytes = budget_;
            return live;
        });
    }
    // Kept buffers count against the budget: an eighth of it at most, over all loops.
    const size_t kept = budget_ / 8 / loops;
    for (uint32_t i = 0; i < loops; ++i) loops_.push_back(std::make_unique<NetworkLoop>(*this, i, kept));
    activeLoops_.store(loops_.size());
}

std::thread NetworkEngine::StartThread(std::function<void()> body) {
    if (options_.startThread) return options_.startThread(std::move(body));
    return std::thread(std::move(body));
}

std::span<const std::unique_ptr<NetworkLoop>> NetworkEngine::ActiveLoops() const {
    return std::span(loops_).first(activeLoops_.load(std::memory_order_relaxed));
}

NetworkEngine::~NetworkEngine() {
    loops_.clear();
    if (listenFd_ >= 0) close(listenFd_);
}

bool NetworkEngine::Listen() {
    if (listenFd_ >= 0) return true;
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        ReportSocketError("error while creating a UDP socket");
        return false;
    }
    int on = 1;
    // Without it a restart waits for old connections to time out; binding may still work.
    if (setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on) != 0)
        ReportSocketError("error while setting the address reusable");
    if (bind(fd, reinterpret_cast<const sockaddr*>(&options_.listenAddress), sizeof options_.listenAddress) != 0) {
        ReportSocketError("error while binding socket to address");
        close(fd);
        return false;
    }
    if (listen(fd, SOMAXCONN) != 0) {
        ReportSocketError("eror while start to listen socket");
        close(fd);
        return false;
    }
    bool watched = std::all_of(loops_.begin(), loops_.end(), [](const auto& loop) { return loop->Ready(); }) &&
                   loops_.front()->WatchListener(fd);
    if (!watched) {
        ReportSocketError("error while creating the event queue");
        close(fd);
        return false;
    }
    listenFd_ = fd;
    return true;
}

uint16_t NetworkEngine::Port() const {
    sockaddr_in a{};
    socklen_t len = sizeof a;
    if (listenFd_ < 0 || getsockname(listenFd_, reinterpret_cast<sockaddr*>(&a), &len) != 0) return 0;
    return ntohs(a.sin_port);
}

void NetworkEngine::RunNetworkLoop() {
    if (!Listen()) return;
    std::vector<std::thread> others;
    for (size_t i = 1; i < loops_.size(); ++i) {
        try {
            others.push_back(StartThread([this, i] {
                if (!loops_[i]->Run()) Stop();
            }));
        } catch (const std::system_error& e) {
            // Nothing is placed yet: the loops that did not start get no connection.
            activeLoops_.store(i);
            PostLine("Server: could not start network thread %zu (%s); serving with %zu of %zu;\n", i + 1, e.what(),
                      i, loops_.size());
            break;
        } catch (const std::bad_alloc&) {
            activeLoops_.store(i);
            PostLine("Server: could not start network thread %zu (not enough memory); serving with %zu of %zu;\n",
                      i + 1, i, loops_.size());
            break;
        }
    }
    loops_.front()->Run();
    // One loop failing ends the server, as it would with one loop.
    Stop();
    for (std::thread& t : others) t.join();
}

void NetworkEngine::Stop() {
    keepRunning_ = false;
    for (auto& loop : loops_) loop->Wake();
    { MutexLock lock(workMutex_); }
    workReady_.notify_all();
}

ClientsMap NetworkEngine::SnapshotClients() {
    MutexLock lock(statsMutex_);
    return clients_;
}

uint32_t NetworkEngine::DrawDelay() {
    const EngineOptions& o = options_;
    if (o.pingMax == o.pingMin) return o.pingMin;
    uint32_t span = o.pingMax - o.pingMin + 1;
    uint32_t r = 0;
    if (o.drawRandom) {
        // One sequence for all loops, drawn in the order the requests are scheduled.
        MutexLock lock(drawMutex_);
        r = static_cast<uint32_t>(o.drawRandom());
    }
    // A span of the whole 32-bit range wraps to 0.
    return o.pingMin + (span == 0 ? r : r % span);
}

size_t NetworkEngine::Share() const {
    // The budget split evenly, so that many greedy clients together stay
    // within it; a few may each use the whole cap.
    constexpr size_t kMinShare = size_t{1} << 20;
    size_t even = budget_ / std::max<size_t>(1, TotalConnections());
    return std::clamp(even, std::min(kMinShare, options_.maxUnsentBytes), options_.maxUnsentBytes);
}

size_t NetworkEngine::TotalHeld() const {
    size_t sum = 0;
    for (const auto& loop : ActiveLoops()) sum += loop->HeldBytes();
    return sum;
}

size_t NetworkEngine::WaitingForRoom() const {
    size_t smallest = 0;
    for (const auto& loop : ActiveLoops()) {
        const size_t waiting = loop->WaitingForRoom();
        if (waiting > 0 && (smallest == 0 || waiting < smallest)) smallest = waiting;
    }
    return smallest;
}

size_t NetworkEngine::TotalConnections() const {
    size_t sum = 0;
    for (const auto& loop : ActiveLoops()) sum += loop->ConnectionCount();
    return sum;
}

size_t NetworkEngine::EvenPart() const { return budget_ / std::max<size_t>(1, TotalConnections()); }

void NetworkEngine::Place(std::unique_ptr<Connection> connection) {
    // The loop with the fewest, the first of equals: a new server deals its
    // connections round, so that every core serves from the second one on.
    auto loops = ActiveLoops();
    NetworkLoop* target = std::min_element(loops.begin(), loops.end(), [](const auto& a, const auto& b) {
                              return a->ConnectionCount() < b->ConnectionCount();
                          })->get();
    target->AddConnection(std::move(connection));
}

void NetworkEngine::RegisterClient(const Connection& c) {
    MutexLock lock(statsMutex_);
    ClientStats record;
    record.address = c.address;
    record.startMs = record.lastMs = NowMs();
    record.connectionId = c.id;
    clients_[c.fd] = std::move(record);
}

void NetworkEngine::ForgetClient(const Connection& c) {
    MutexLock lock(statsMutex_);
    auto it = clients_.find(c.fd);
    if (it != clients_.end() && it->second.connectionId == c.id) clients_.erase(it);
}

void NetworkEngine::CountReceived(std::span<const QueryJob> jobs) {
    MutexLock lock(statsMutex_);
    for (const QueryJob& job : jobs) {
        auto it = clients_.find(job.query.socket);
        if (it != clients_.end() && it->second.connectionId == job.query.connectionId)
            AddBytes(it->second, job.query.message.size(), job.query.receivedMs);
    }
}

void NetworkEngine::CountDelivered(const Connection& c, const QueryAnswer& a, int32_t nowMs) {
    MutexLock lock(statsMutex_);
    auto it = clients_.find(c.fd);
    if (it != clients_.end() && it->second.connectionId == c.id) {
        AddBytes(it->second, a.result.payloadBytes, nowMs);
        it->second.pingMs = nowMs - a.receivedMs;
    }
}

void NetworkEngine::PushWork(std::vector<QueryJob>& batch) {
    if (batch.empty()) return;
    size_t count = batch.size();
    {
        MutexLock lock(workMutex_);
        for (QueryJob& job : batch) work_.push_back(std::move(job));
    }
    batch.clear();
    // One thread per query: waking them all would only send most back to sleep.
    for (size_t i = 0; i < count && i < replyThreads_; ++i) workReady_.notify_one();
}

QueryAnswer NetworkEngine::Answer(QueryJob& job) {
    QueryAnswer a;
    a.connectionId = job.query.connectionId;
    a.arrival = job.arrival;
    a.receivedMs = job.query.receivedMs;
    a.charge = job.charge;
    a.due = job.due;
    if (job.query.message.size() >= wire::MessageHeader::kSize) a.type = job.query.message[wire::MessageHeader::kSize - 1];
    a.bound = job.replyBound;
    if (!job.gone->load(std::memory_order_relaxed)) {
        a.reply = std::move(job.buffer);
        // The clock is read only for the metrics.
        const auto start = metrics_ ? std::chrono::steady_clock::now() : std::chrono::steady_clock::time_point{};
        try {
            a.result = handler_(job.query, budget_, a.reply);
            a.computed = true;
        } catch (const std::bad_alloc&) {
            // This one answer is lost, not the server: its client is closed.
            ReplyBytes().swap(a.reply);
            a.result = {};
            a.outOfMemory = true;
        }
        if (metrics_ && a.computed)
            a.computeNs = static_cast<uint64_t>(
                std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - start).count());
    }
    return a;
}

void NetworkEngine::Worker() {
    for (;;) {
        QueryJob job;
        {
            MutexLock lock(workMutex_);
            while (keepRunning_ && work_.empty()) workReady_.wait(lock);
            if (!keepRunning_) return;
            job = std::move(work_.front());
            work_.pop_front();
        }
        NetworkLoop& loop = *loops_[job.loop];
        QueryAnswer answer = Answer(job);
        try {
            loop.ReturnAnswer(std::move(answer));
        } catch (const std::bad_alloc&) {
            // The hand-over could not grow: without its reply the answer
            // still tells the loop to close the client rather than wait.
            ReplyBytes().swap(answer.reply);
            answer.outOfMemory = true;
            try {
                loop.ReturnAnswer(std::move(answer));
            } catch (const std::bad_alloc&) {
            }
        }
    }
}

void NetworkEngine::ReplyLoop() {
    std::vector<std::thread> others;
    others.reserve(replyThreads_ - 1);
    for (unsigned i = 1; i < replyThreads_; ++i) {
        try {
            others.push_back(StartThread([this] { Worker(); }));
        } catch (const std::system_error& e) {
            PostLine("Server: could not start reply thread %u (%s); answering with %u of %u;\n", i + 1, e.what(), i,
                      replyThreads_);
            break;
        } catch (const std::bad_alloc&) {
            PostLine("Server: could not start reply thread %u (not enough memory); answering with %u of %u;\n", i + 1,
                      i, replyThreads_);
            break;
        }
    }
    Worker();
    for (std::thread& t : others) t.join();
}

}  // namespace net
