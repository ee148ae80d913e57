#pragma once

namespace net {

// Sets the process's allocator for a server's traffic of replies: large ones
// mapped, so each goes back when freed, and the heap's free top kept while
// replies come and go. Called once, before the network threads start.
void SetAllocatorForReplies();

}  // namespace net
