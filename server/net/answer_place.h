#pragma once
#include <cstddef>

namespace net {

// Where a query is answered: on the network thread that read it, or handed
// to a reply thread and back. The loop asks only for small replies of
// delayed queries: a large one made early would sit in memory for its delay.
//
// A small reply costs less to make than the hand-over (a wake-up each way).
// A large one is handed over only when a reply thread may get a core that no
// network thread keeps busy; where the network threads fill every core the
// pool only adds the hand-over, and the reply is written on another core than
// the one that sends it, which then copies it from that core's cache.
// Measured: 288 KB replies on four cores with as many loops take ~25 % less
// CPU each on the loop. Replies larger than kLargestOnLoop still go to the
// pool, so that one of them does not hold up every other client of its loop.
struct AnswerPlace {
    static constexpr size_t kSmallReply = 32 * 1024;
    static constexpr size_t kLargestOnLoop = 1024 * 1024;

    // replyBound 0: unknown, the work may be anything.
    static bool OnLoop(size_t replyBound, bool loopsFillTheCores) {
        if (replyBound == 0) return false;
        if (replyBound <= kSmallReply) return true;
        return loopsFillTheCores && replyBound <= kLargestOnLoop;
    }
};

}  // namespace net
