#pragma once
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "arrival_clock.h"
#include "connection.h"
#include "query_answer.h"
#include "reply_buffers.h"
#include "server_metrics.h"

namespace net {

// The bytes of one connection: reading into its input, cutting whole
// requests out of it, sending its output queue. No epoll, no engine: what
// the caller must do (close, report, pause) comes back as an outcome.

enum class ReadOutcome { Data, Nothing, PeerClosed, Failed };
// One read of what has arrived (at most `most` bytes), appended to c.input;
// PeerClosed drops what is left of a partial request. With a clock, Data
// sets c.arrivedAt from the socket's receive stamp (SO_TIMESTAMPNS).
ReadOutcome ReadAvailable(Connection& c, std::vector<uint8_t>& scratch, size_t most = SIZE_MAX,
                          ArrivalClock* clock = nullptr);

// What framing may take from a connection now.
struct FrameRules {
    // The largest reply a request can make; unset: none beyond the request.
    const std::function<size_t(std::span<const uint8_t>)>* replyBound = nullptr;
    // No single request may cost more than this.
    size_t budget = 0;
    // What the connection may hold before its reading pauses.
    size_t share = 0;
    // What is left of the budget over all connections: framing pauses
    // before it is passed, as at the share.
    size_t room = SIZE_MAX;
    // What a client holding nothing may start with: its first request is
    // taken only within it (beyond the share, and beyond `room`, whose
    // reserve is kept for such first requests), else it waits unread.
    size_t firstRoom = SIZE_MAX;
    int32_t nowMs = 0;
    uint32_t loop = 0;
};
// What a waiting query costs beyond its message and reply.
constexpr size_t kQueryOverhead = 128;

// What a client holding nothing may start with (FrameRules::firstRoom),
// given what all connections hold: anything while almost nothing is held,
// so a large request is not put off for good; else what is left below the
// budget less a twentieth; and never less than a small request's
// weight, so a newcomer is greeted while others hold the budget (one such
// request per client holding nothing weighs little).
size_t FirstRequestRoom(size_t totalHeld, size_t budget);
constexpr size_t kSmallFirstRequest = 512;

// Whether clients that stall the budget are to be closed: the total is at
// four fifths of the budget, or the smallest first request waiting for room
// (0: none) still finds none. A newcomer is not kept waiting for good
// behind clients that hold less than that and never read.
bool BudgetUnderPressure(size_t totalHeld, size_t budget, size_t smallestWaiting);

struct FrameOutcome {
    enum Kind {
        // Every whole request there is was taken.
        Taken,
        // It holds its share: the rest waits in c.input.
        Paused,
        // It holds nothing and its first request does not fit in firstRoom:
        // everything waits in c.input until there is room.
        WaitsForRoom,
        // A header gives an impossible length: close it.
        InvalidLength,
        // A request asks for a reply larger than the budget: close it.
        TooLarge,
    } kind = Taken;
    uint32_t length = 0;
    size_t bound = 0;
    // WaitsForRoom: what the first request would cost.
    size_t cost = 0;
    // TooLarge: the request's type.
    uint8_t type = 0;
};
// Moves the whole requests in c.input to out, charging c for each and
// numbering it in c's reply order; sets c.readPaused at its share.
FrameOutcome FrameRequests(Connection& c, const FrameRules& rules, std::vector<QueryJob>& out);

// Its unframed input begins with a whole request (one waiting for room,
// not one it has yet to finish sending).
bool HoldsWholeRequest(const Connection& c);

// Over the budget, one that may be closed: it has taken nothing of its
// replies for `stall`, or has been held back that long in the middle of a
// request it does not finish. A client whose next request waits whole for
// room, or that reads, is not one.
bool StallsTheBudget(const Connection& c, std::chrono::steady_clock::time_point now,
                     std::chrono::steady_clock::duration stall);

enum class SendOutcome { Sent, Failed };
// Sends what the socket takes of c's output; sent buffers go to keep, and
// each reply sent whole is counted in meter when there is one.
// Failed: c.writeBroken is set and errno tells why.
SendOutcome SendQueued(Connection& c, ReplyBuffers& keep, std::chrono::steady_clock::time_point now,
                       metrics::LoopMetrics* meter = nullptr);

}  // namespace net
