/*
 * Moves bytes between a connection's socket and its buffers, within limits on what requests and
 * replies may hold in memory. ReadAvailable appends to c.input, and FrameRequests then turns whole
 * messages from c.inputStart on into jobs, adding the cost of each to c.charged. SendQueued writes
 * c.output and lowers c.outputBytes; charged and outputBytes together are what a connection holds,
 * and framing stops on that sum. The functions between them judge how full the budget is and which
 * connection holds it up. Nothing here locks, so one thread at a time must work on a connection.
 */
#include "connection_io.h"

#include <sys/socket.h>

#include <algorithm>
#include <cerrno>

#include "message_codec.h"
#include "message_framing.h"
#include "socket_util.h"

namespace net {

namespace {

constexpr size_t kReadChunk = 64 * 1024;

// Keeps the taken prefix from growing; moving the rest is cheap next to the reads.
void DropTakenInput(Connection& c) {
    if (c.inputStart == c.input.size()) {
        c.input.clear();
        c.inputStart = 0;
        // One large request must not keep its buffer for the connection's life.
        if (c.input.capacity() > 4 * kReadChunk) c.input.shrink_to_fit();
    } else if (c.inputStart > kReadChunk) {
        c.input.erase(c.input.begin(), c.input.begin() + static_cast<std::ptrdiff_t>(c.inputStart));
        c.inputStart = 0;
    }
}

}  // namespace

ReadOutcome ReadAvailable(Connection& c, std::vector<uint8_t>& scratch, size_t most, ArrivalClock* clock) {
    scratch.resize(kReadChunk);
    // `most` must be above 0: a read into no space returns 0, which the code below takes for the
    // peer's close.
    iovec into{scratch.data(), std::min(most, scratch.size())};
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(timespec))];
    msghdr m{};
    m.msg_iov = &into;
    m.msg_iovlen = 1;
    if (clock) {
        m.msg_control = control;
        m.msg_controllen = sizeof control;
    }
    ssize_t r;
    do {
        r = recvmsg(c.fd, &m, 0);
    } while (r < 0 && errno == EINTR);
    if (r > 0) {
        c.input.insert(c.input.end(), scratch.begin(), scratch.begin() + r);
        if (clock) {
            // The stamp of the last bytes read: no earlier byte came later.
            std::optional<ArrivalClock::Wall::time_point> stamp;
            if (const std::optional<timespec> t = ReceiveStampOf(m))
                stamp = ArrivalClock::Wall::time_point(std::chrono::duration_cast<ArrivalClock::Wall::duration>(
                    std::chrono::seconds(t->tv_sec) + std::chrono::nanoseconds(t->tv_nsec)));
            c.arrivedAt = clock->Arrived(stamp);
        }
        return ReadOutcome::Data;
    }
    if (r < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return ReadOutcome::Nothing;
    if (r < 0) return ReadOutcome::Failed;
    // Only its sending side may be shut; what it asked for is still answered.
    c.peerClosed = true;
    // inputStart goes back to 0 with the buffer, since framing computes c.input.size() -
    // c.inputStart unsigned and would wrap below zero.
    c.input.clear();
    c.input.shrink_to_fit();
    c.inputStart = 0;
    return ReadOutcome::PeerClosed;
}

FrameOutcome FrameRequests(Connection& c, const FrameRules& rules, std::vector<QueryJob>& out) {
    FrameOutcome outcome;
    size_t taken = 0;
    for (;;) {
        // A view into c.input, which must not change inside the loop: taking a request only
        // advances inputStart, and the bytes are moved once, after the loop.
        std::span<const uint8_t> rest(c.input.data() + c.inputStart, c.input.size() - c.inputStart);
        wire::FrameCheck frame = wire::CheckFrame(rest);
        if (frame.status == wire::FrameStatus::InvalidLength) {
            wire::ByteReader r(rest.subspan(wire::MessageHeader::kLengthEnd - 4, 4));
            outcome.kind = FrameOutcome::InvalidLength;
            outcome.length = r.U32();
            return outcome;
        }
        if (frame.status != wire::FrameStatus::Complete) break;
        std::span<const uint8_t> message = rest.first(frame.size);
        const bool bounded = rules.replyBound && *rules.replyBound;
        size_t bound = bounded ? (*rules.replyBound)(message) : 0;
        // The whole cost is charged before the reply exists: a 100-byte message whose reply is
        // bounded by 1000 costs 100 + 128 + 1000 = 1228.
        size_t cost = frame.size + kQueryOverhead + bound;
        if (cost > rules.budget) {
            outcome.kind = FrameOutcome::TooLarge;
            outcome.bound = bound;
            outcome.type = message[wire::MessageHeader::kSize - 1];
            return outcome;
        }
        // One request is always taken when there is room for it, so a reply
        // larger than the share still goes out.
        size_t held = c.charged + c.outputBytes;
        if (held == 0 && cost > rules.firstRoom) {
            outcome.kind = FrameOutcome::WaitsForRoom;
            outcome.cost = cost;
            break;
        }
        // rules.room stays fixed during the call, so `taken` counts what this call has used of it.
        // With a share of 1000, a first request costing 1228 is taken, and the next one pauses
        // because 1228 is held already.
        if (held > 0 && (held + cost > rules.share || taken + cost > rules.room)) {
            c.readPaused = true;
            outcome.kind = FrameOutcome::Paused;
            break;
        }
        QueryJob job;
        job.query.message.assign(message.begin(), message.end());
        wire::ByteReader header(job.query.message);
        wire::MessageCodec::Instance().Received(wire::MessageHeader::Read(header));
        job.query.receivedMs = rules.nowMs;
        job.readAt = c.arrivedAt;
        job.query.socket = c.fd;
        job.query.connectionId = c.id;
        job.charge = cost;
        job.replyBound = bound;
        // Numbered only after every check has passed, so a refused or paused request leaves no gap
        // in the reply order.
        job.arrival = c.order.NumberRequest();
        job.loop = rules.loop;
        job.gone = c.gone;
        c.inputStart += frame.size;
        c.charged += cost;
        taken += cost;
        out.push_back(std::move(job));
    }
    DropTakenInput(c);
    return outcome;
}

size_t FirstRequestRoom(size_t totalHeld, size_t budget) {
    // With a budget of 1000000: at 100000 held there is no limit; at 100001 the limit of 950000
    // leaves 849999; at 949800 only 200 would be left, so 512 is given.
    if (totalHeld <= budget / 10) return SIZE_MAX;
    // The allocator holds a few hundredths beyond the count (its heaps,
    // page rounding): first requests stop short of the budget by that much.
    const size_t limit = budget - budget / 20;
    const size_t left = totalHeld < limit ? limit - totalHeld : 0;
    return left > kSmallFirstRequest ? left : kSmallFirstRequest;
}

bool BudgetUnderPressure(size_t totalHeld, size_t budget, size_t smallestWaiting) {
    if (totalHeld >= budget / 10 * 8) return true;
    return smallestWaiting > 0 && smallestWaiting > FirstRequestRoom(totalHeld, budget);
}

bool HoldsWholeRequest(const Connection& c) {
    std::span<const uint8_t> rest(c.input.data() + c.inputStart, c.input.size() - c.inputStart);
    return wire::CheckFrame(rest).status == wire::FrameStatus::Complete;
}

bool StallsTheBudget(const Connection& c, std::chrono::steady_clock::time_point now,
                     std::chrono::steady_clock::duration stall) {
    const bool notReading = c.outputBytes > 0 && now - c.lastProgress >= stall;
    // Nothing charged and nothing unsent means the client waits for no answer, so only its own
    // unfinished request keeps the input held. The frame is checked last, after the cheap tests.
    const bool halfSent = c.budgetPaused && c.input.size() > c.inputStart && c.charged == 0 && c.outputBytes == 0 &&
                          now - c.budgetPausedAt >= stall && !HoldsWholeRequest(c);
    return notReading || halfSent;
}

SendOutcome SendQueued(Connection& c, ReplyBuffers& keep, std::chrono::steady_clock::time_point now,
                       metrics::LoopMetrics* meter) {
    constexpr int kMaxIov = 64;
    while (!c.output.empty() && !c.writeBroken) {
        iovec iov[kMaxIov];
        int count = 0;
        for (auto it = c.output.begin(); it != c.output.end() && count < kMaxIov; ++it, ++count) {
            // Only the front buffer can be partly sent, so the offset applies to it alone.
            size_t skip = count == 0 ? c.outputOffset : 0;
            iov[count].iov_base = it->data() + skip;
            iov[count].iov_len = it->size() - skip;
        }
        msghdr msg{};
        msg.msg_iov = iov;
        msg.msg_iovlen = static_cast<size_t>(count);
        // Without MSG_NOSIGNAL, writing to a closed connection would raise SIGPIPE, which by
        // default ends the process.
        ssize_t r = sendmsg(c.fd, &msg, MSG_NOSIGNAL);
        if (r < 0) {
            if (errno == EINTR) continue;
            // A full socket also counts as Sent: the rest stays queued, and c.outputBytes above 0
            // shows it.
            if (errno == EAGAIN || errno == EWOULDBLOCK) return SendOutcome::Sent;
            c.writeBroken = true;
            return SendOutcome::Failed;
        }
        size_t sent = static_cast<size_t>(r);
        if (sent > 0) c.lastProgress = now;
        c.outputBytes -= sent;
        while (sent > 0) {
            // With buffers of 100 and 50, an offset of 30 and 90 sent, the first has 70 left and
            // is released; the other 20 become the offset into the second.
            size_t left = c.output.front().size() - c.outputOffset;
            if (sent < left) {
                c.outputOffset += sent;
                break;
            }
            sent -= left;
            // Every queued buffer is a whole reply, header first.
            const ReplyBytes& whole = c.output.front();
            if (meter && whole.size() >= wire::MessageHeader::kSize)
                meter->ReplySent(whole[wire::MessageHeader::kSize - 1], whole.size());
            // Capacity is subtracted before the buffer is moved away, while it can still be read.
            c.outputCapacity -= whole.capacity();
            keep.Give(std::move(c.output.front()));
            c.output.pop_front();
            c.outputOffset = 0;
        }
    }
    return SendOutcome::Sent;
}

}  // namespace net
