#include "reply_allocator.h"

#include <malloc.h>

namespace net {

void SetAllocatorForReplies() {
    // Replies and requests of a few hundred KiB come and go by the thousand,
    // freed on another thread than the one that made them: from the
    // allocator's heaps they would stay with the process (its threshold
    // rises with each such block freed); mapped, each goes back when freed.
    mallopt(M_MMAP_THRESHOLD, 128 * 1024);
    // A fixed mapping threshold also fixes the heap's trim threshold at 128
    // KiB: with a few hundred replies in flight, the top of the heap went back
    // to the system and was faulted in again all the time (a quarter of a
    // reply's CPU at 500 connections). Kept up to what a loop keeps of sent
    // replies; an idle loop still gives it back (malloc_trim).
    mallopt(M_TRIM_THRESHOLD, 32 << 20);
}

}  // namespace net
