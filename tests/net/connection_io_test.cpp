#include "connection_io.h"

#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "message_framing.h"

namespace net {
namespace {

std::vector<uint8_t> Request(uint8_t type, size_t payload) {
    return wire::FrameMessage(0, type, std::vector<uint8_t>(payload, 1));
}

// Framing a connection's input: whole requests are taken, a partial one
// waits, the share pauses reading (yet one request is taken when what is
// left of the budget holds it, else everything waits), bad lengths and
// replies beyond the budget close it.
TEST(ConnectionIo, FramingTakesWholeRequestsWithinTheShare) {
    const size_t one = Request(1, 5).size();
    struct Case {
        const char* name;
        std::vector<std::vector<uint8_t>> pieces;
        size_t bound, share, budget, held;
        FrameOutcome::Kind kind;
        size_t taken;
        size_t left;  // bytes still in the input
        size_t firstRoom = SIZE_MAX;
    };
    const auto r = Request(1, 5);
    const std::vector<uint8_t> half(r.begin(), r.begin() + 7);
    std::vector<uint8_t> badLength = r;
    badLength[6] = badLength[7] = badLength[8] = badLength[9] = 0xFF;
    const Case cases[] = {
        {"two whole", {r, r}, 0, 1 << 20, 1 << 20, 0, FrameOutcome::Taken, 2, 0},
        {"a whole and a half", {r, half}, 0, 1 << 20, 1 << 20, 0, FrameOutcome::Taken, 1, 7},
        {"share reached after one", {r, r, r}, 1000, 1500, 1 << 20, 0, FrameOutcome::Paused, 1, 2 * one},
        {"one always taken beyond the share", {r}, 5000, 1500, 1 << 20, 0, FrameOutcome::Taken, 1, 0},
        {"none while holding", {r}, 1000, 1500, 1 << 20, 1000, FrameOutcome::Paused, 0, one},
        {"reply beyond the budget", {r}, 5000, 1 << 20, 4096, 0, FrameOutcome::TooLarge, 0, one},
        {"impossible length", {badLength}, 0, 1 << 20, 1 << 20, 0, FrameOutcome::InvalidLength, 0, one},
        {"first one waits without room for it", {r, r}, 1000, 1500, 1 << 20, 0, FrameOutcome::WaitsForRoom, 0, 2 * one,
         1000},
        {"first one taken within the room left", {r, r}, 1000, 1 << 20, 1 << 20, 0, FrameOutcome::Taken, 2, 0, 2000},
        {"the room left is for first ones only", {r}, 1000, 1 << 20, 1 << 20, 1000, FrameOutcome::Taken, 1, 0, 0},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        Connection c;
        c.id = 7;
        c.charged = k.held;
        for (const auto& p : k.pieces) c.input.insert(c.input.end(), p.begin(), p.end());
        const size_t bound = k.bound;
        std::function<size_t(std::span<const uint8_t>)> bounds;
        if (bound) bounds = [bound](std::span<const uint8_t>) { return bound; };
        FrameRules rules;
        rules.replyBound = &bounds;
        rules.share = k.share;
        rules.budget = k.budget;
        rules.firstRoom = k.firstRoom;
        std::vector<QueryJob> out;
        FrameOutcome o = FrameRequests(c, rules, out);
        EXPECT_EQ(o.kind, k.kind);
        EXPECT_EQ(out.size(), k.taken);
        EXPECT_EQ(c.input.size() - c.inputStart, k.left);
        EXPECT_EQ(c.readPaused, k.kind == FrameOutcome::Paused);
        // What it waits for is what it will be charged once taken.
        if (k.kind == FrameOutcome::WaitsForRoom) {
            EXPECT_EQ(o.cost, one + kQueryOverhead + k.bound);
        }
        size_t charged = k.held;
        for (size_t i = 0; i < out.size(); ++i) {
            EXPECT_EQ(out[i].arrival, i);
            EXPECT_EQ(out[i].query.connectionId, 7u);
            EXPECT_EQ(out[i].charge, one + kQueryOverhead + k.bound);
            charged += out[i].charge;
        }
        EXPECT_EQ(c.charged, charged);
    }
}

// What a client holding nothing may start with: anything while almost
// nothing is held, what is left below the budget less the twentieth the
// allocator holds beyond the count, and never less than a greeting weighs,
// however much the others hold.
TEST(ConnectionIo, FirstRequestRoomLeavesAGreetingAlwaysRoom) {
    const size_t budget = 1000000;
    struct Case {
        const char* name;
        size_t total;
        size_t room;
    };
    const Case cases[] = {
        {"nothing held", 0, SIZE_MAX},
        {"a tenth held", 100000, SIZE_MAX},
        {"just over a tenth held", 100001, 849999},
        {"half held", 500000, 450000},
        {"the reading limit held", 900000, 50000},
        {"within a greeting of the allocator's part", 949900, kSmallFirstRequest},
        {"the budget less the allocator's part held", 950000, kSmallFirstRequest},
        {"the budget held", 1000000, kSmallFirstRequest},
        {"the budget and a tenth held", 1100000, kSmallFirstRequest},
        {"far beyond", 5000000, kSmallFirstRequest},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        EXPECT_EQ(FirstRequestRoom(k.total, budget), k.room);
    }
    // A greeting's weight fits what is always left.
    const size_t greeting = Request(1, 0).size() + kQueryOverhead + 139;
    EXPECT_LE(greeting, kSmallFirstRequest);
}

// Clients that stall the budget are closed at four fifths of it, or below
// that while a first request finds no room; not for a waiting request that
// fits, nor a large one while almost nothing is held.
TEST(ConnectionIo, BudgetUnderPressureAtFourFifthsOrWhileAFirstRequestWaits) {
    const size_t budget = 1000000;
    struct Case {
        const char* name;
        size_t total;
        size_t waiting;
        bool pressure;
    };
    const Case cases[] = {
        {"little held, none waiting", 100000, 0, false},
        {"just below four fifths, none waiting", 799999, 0, false},
        {"four fifths held", 800000, 0, true},
        {"beyond the budget, none waiting", 1200000, 0, true},
        {"one waiting that fits what is left", 700000, 250000, false},
        {"one waiting that does not fit", 700000, 250001, true},
        {"a large one waiting while a tenth is held", 100000, 5000000, false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        EXPECT_EQ(BudgetUnderPressure(k.total, budget, k.waiting), k.pressure);
    }
}

// A client whose input begins with a whole request waits for room; one
// whose input is only the start of one has not finished sending it.
TEST(ConnectionIo, TellsWholeRequestsWaitingFromHalfSentOnes) {
    const auto r = Request(1, 5);
    const std::vector<uint8_t> half(r.begin(), r.end() - 1);
    struct Case {
        const char* name;
        std::vector<uint8_t> input;
        size_t start;
        bool whole;
    };
    std::vector<uint8_t> takenThenWhole = r;
    takenThenWhole.insert(takenThenWhole.end(), r.begin(), r.end());
    std::vector<uint8_t> takenThenHalf = r;
    takenThenHalf.insert(takenThenHalf.end(), half.begin(), half.end());
    const Case cases[] = {
        {"nothing", {}, 0, false},
        {"a whole one", r, 0, true},
        {"all but its last byte", half, 0, false},
        {"a whole one behind one taken", takenThenWhole, r.size(), true},
        {"half of one behind one taken", takenThenHalf, r.size(), false},
        {"all taken", r, r.size(), false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        Connection c;
        c.input = k.input;
        c.inputStart = k.start;
        EXPECT_EQ(HoldsWholeRequest(c), k.whole);
    }
}

// Over the budget only clients that take nothing of their replies, or stop
// in the middle of a request while held back, are closed; one whose next
// requests wait whole for room reads promptly and stays.
TEST(ConnectionIo, OnlyClientsThatStallAreClosedForTheBudget) {
    using namespace std::chrono_literals;
    const auto r = Request(1, 5);
    const std::vector<uint8_t> half(r.begin(), r.end() - 1);
    const auto now = std::chrono::steady_clock::now();
    struct Case {
        const char* name;
        size_t outputBytes, charged;
        std::vector<uint8_t> input;
        bool budgetPaused;
        std::chrono::milliseconds sinceProgress, sincePaused;
        bool stalls;
    };
    const Case cases[] = {
        {"takes nothing of its replies", 5000, 0, {}, false, 3000ms, 0ms, true},
        {"took some of them a moment ago", 5000, 0, {}, false, 100ms, 0ms, false},
        {"held back in the middle of a request", 0, 0, half, true, 0ms, 3000ms, true},
        {"held back a moment ago, mid-request", 0, 0, half, true, 0ms, 100ms, false},
        {"its next requests wait whole for room", 0, 0, r, true, 3000ms, 3000ms, false},
        {"a request begun while answers are in flight", 0, 4000, half, true, 0ms, 3000ms, false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        Connection c;
        c.outputBytes = k.outputBytes;
        c.charged = k.charged;
        c.input = k.input;
        c.budgetPaused = k.budgetPaused;
        c.lastProgress = now - k.sinceProgress;
        c.budgetPausedAt = now - k.sincePaused;
        EXPECT_EQ(StallsTheBudget(c, now, 2s), k.stalls);
    }
}

// What a client's queued replies hold is their buffers' capacity, not their
// bytes: a kept buffer reused for a smaller reply holds its whole capacity
// until it is sent, and then it is the kept buffers' and no longer the
// client's.
TEST(ConnectionIo, QueuedRepliesAreCountedAtTheirBuffersCapacity) {
    struct Case {
        const char* name;
        size_t bytes, capacity;
        bool fitsTheSocket;  // else the socket takes only a part
    };
    const Case cases[] = {
        {"sent whole", 1000, 300000, true},
        {"sent in part", 2u << 20, 3u << 20, false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        int fds[2];
        ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK, 0, fds), 0);
        Connection c;
        c.fd = fds[0];
        ReplyBytes reply;
        reply.reserve(k.capacity);
        reply.resize(k.bytes, 7);
        c.outputBytes = reply.size();
        c.outputCapacity = reply.capacity();
        c.output.push_back(std::move(reply));
        EXPECT_EQ(c.Held(), k.capacity);
        ReplyBuffers keep(size_t{64} << 20, size_t{32} << 20);
        EXPECT_EQ(SendQueued(c, keep, std::chrono::steady_clock::now()), SendOutcome::Sent);
        if (k.fitsTheSocket) {
            EXPECT_EQ(c.outputBytes, 0u);
            EXPECT_EQ(c.Held(), 0u);
            EXPECT_EQ(keep.KeptBytes(), k.capacity);
        } else {
            EXPECT_GT(c.outputBytes, 0u);
            EXPECT_LT(c.outputBytes, k.bytes);
            EXPECT_EQ(c.Held(), k.capacity);
            EXPECT_EQ(keep.KeptBytes(), 0u);
        }
        close(fds[0]);
        close(fds[1]);
    }
}

}  // namespace
}  // namespace net
