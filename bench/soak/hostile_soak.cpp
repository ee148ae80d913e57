// A hostile load under one memory budget, for SECONDS: clients that never
// read their replies, clients that send all but the last byte of a 1 MiB
// request and wait, pipeliners (300 Area requests in one write, every reply
// read, again), and prompt readers (one Area request, its reply, again).
// Every closed connection reconnects. Samples the server's resident memory
// every 100 ms and prints one line: its growth over the idle server against
// the budget, what it keeps 3 s and 15 s after the load, and how many connections
// of each kind the server closed. Clients that read (prompt readers and
// pipeliners) should never be closed.
//   hostile_soak PORT SERVER_PID BUDGET_MIB SECONDS NEVER HALF PIPE PROMPT
#include <sys/socket.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "message_framing.h"
#include "../../tests/support/process_stats.h"
#include "wire_client.h"

namespace {

using Clock = std::chrono::steady_clock;

std::atomic<bool> running{true};
std::atomic<uint64_t> neverClosed{0}, halfClosed{0}, pipeClosed{0}, promptClosed{0}, promptReplies{0},
    pipeReplies{0};

std::vector<uint8_t> Area(int index) {
    const float x = static_cast<float>(index % 9) * 40 - 160;
    return wire::AreaRequest({x, 0, -x, 600});
}

// Sends with a short time-out so the thread sees the end; false when closed.
bool SendSome(int fd, const std::vector<uint8_t>& bytes, size_t& at) {
    ssize_t n = send(fd, bytes.data() + at, bytes.size() - at, MSG_NOSIGNAL);
    if (n > 0) at += static_cast<size_t>(n);
    return n >= 0 || errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR;
}

std::optional<WireClient> ConnectWithTimeout(uint16_t port) {
    auto c = WireClient::Connect(port, 5000);
    if (!c) return c;
    timeval timeout{0, 200000};
    setsockopt(c->Fd(), SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout);
    return c;
}

void NeverRead(uint16_t port, int index) {
    const auto request = Area(index);
    while (running) {
        auto c = ConnectWithTimeout(port);
        if (!c) return;
        for (;;) {
            size_t at = 0;
            bool open = true;
            while (running && at < request.size() && (open = SendSome(c->Fd(), request, at))) {
            }
            if (!open) {
                ++neverClosed;
                break;
            }
            if (!running) return;
        }
    }
}

void HalfSend(uint16_t port, int) {
    // A message of the largest length a request may have, one byte short.
    std::vector<uint8_t> request(10 + (1u << 20) - 1, 0);
    const uint32_t length = 1u << 20;
    for (int i = 0; i < 4; ++i) request[6 + i] = static_cast<uint8_t>(length >> (8 * i));
    request[10] = 3;
    while (running) {
        auto c = ConnectWithTimeout(port);
        if (!c) return;
        size_t at = 0;
        bool open = true;
        while (running && at < request.size() && (open = SendSome(c->Fd(), request, at))) {
        }
        // Holds it there; the server closing it shows as the peer's end.
        while (running && open) open = !c->ClosedByPeer(200);
        if (!open) ++halfClosed;
    }
}

void Pipeline(uint16_t port, int index) {
    std::vector<uint8_t> burst;
    for (int i = 0; i < 300; ++i) {
        const auto one = Area(index + i);
        burst.insert(burst.end(), one.begin(), one.end());
    }
    // At the end a burst is left unread: under a small budget one takes minutes.
    while (running) {
        auto c = WireClient::Connect(port, 5000);
        if (!c) return;
        bool open = true;
        while (running && open) {
            open = c->Send(burst);
            for (int i = 0; running && open && i < 300; ++i) {
                open = c->ReadMessage(20000).has_value();
                if (open) ++pipeReplies;
            }
        }
        if (!open && running) ++pipeClosed;
    }
}

void Prompt(uint16_t port, int index) {
    const auto request = Area(index);
    while (running) {
        auto c = WireClient::Connect(port, 5000);
        if (!c) return;
        while (running) {
            if (!c->Send(request) || !c->ReadMessage(20000)) {
                if (running) ++promptClosed;
                break;
            }
            ++promptReplies;
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 9) {
        std::fprintf(stderr, "usage: %s PORT SERVER_PID BUDGET_MIB SECONDS NEVER HALF PIPE PROMPT\n", argv[0]);
        return 2;
    }
    const auto port = static_cast<uint16_t>(std::atoi(argv[1]));
    const int pid = std::atoi(argv[2]);
    const double budgetMib = std::atof(argv[3]);
    const int seconds = std::atoi(argv[4]);
    const int counts[4] = {std::atoi(argv[5]), std::atoi(argv[6]), std::atoi(argv[7]), std::atoi(argv[8])};
    const double baseMib = static_cast<double>(testing_support::ResidentKb(pid)) / 1024;
    std::vector<std::thread> threads;
    void (*bodies[4])(uint16_t, int) = {NeverRead, HalfSend, Pipeline, Prompt};
    for (int kind = 0; kind < 4; ++kind)
        for (int i = 0; i < counts[kind]; ++i) threads.emplace_back(bodies[kind], port, i);
    double peakMib = baseMib;
    double peakAt = 0;
    const auto start = Clock::now();
    const auto end = start + std::chrono::seconds(seconds);
    while (Clock::now() < end) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        const double rss = static_cast<double>(testing_support::ResidentKb(pid)) / 1024;
        if (rss > peakMib) {
            peakMib = rss;
            peakAt = std::chrono::duration<double>(Clock::now() - start).count();
        }
    }
    running = false;
    for (auto& t : threads) t.join();
    std::this_thread::sleep_for(std::chrono::seconds(3));
    const double idleMib = static_cast<double>(testing_support::ResidentKb(pid)) / 1024;
    // Half-sent requests still in the clients' kernels reach the server after they end.
    std::this_thread::sleep_for(std::chrono::seconds(12));
    const double laterMib = static_cast<double>(testing_support::ResidentKb(pid)) / 1024;
    const double growth = peakMib - baseMib;
    std::printf(
        "budget_mib=%.0f base_rss_mib=%.1f peak_growth_mib=%.1f (%.0f%% of the budget, at %.1f s) idle_after_mib=%.1f "
        "idle_after_15s_mib=%.1f "
        "prompt_closed=%llu pipeliners_closed=%llu never_readers_closed=%llu half_senders_closed=%llu "
        "prompt_replies=%llu pipelined_replies=%llu\n",
        budgetMib, baseMib, growth, 100 * growth / budgetMib, peakAt, idleMib, laterMib,
        static_cast<unsigned long long>(promptClosed.load()), static_cast<unsigned long long>(pipeClosed.load()),
        static_cast<unsigned long long>(neverClosed.load()), static_cast<unsigned long long>(halfClosed.load()),
        static_cast<unsigned long long>(promptReplies.load()), static_cast<unsigned long long>(pipeReplies.load()));
    return 0;
}
