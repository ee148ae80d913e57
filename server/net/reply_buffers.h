#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "reply_bytes.h"

namespace net {

// Reply buffers handed back once sent, for the next replies: a fresh buffer
// per reply cost page faults and zero-filling of cold memory, the largest
// part of a large reply's cost. Keeps at most maxBytes of capacity; larger
// buffers than maxBuffer are let go. One thread only: a lock here would be
// shared by the network thread and every reply thread.
class ReplyBuffers {
public:
    ReplyBuffers(size_t maxBytes, size_t maxBuffer) : maxBytes_(maxBytes), maxBuffer_(maxBuffer) {}

    // An empty buffer, with the capacity of one sent before when there is one.
    ReplyBytes Take();
    void Give(ReplyBytes&& buffer);

    size_t KeptBytes() const { return keptBytes_; }
    // Lets every kept buffer go.
    void Clear();

private:
    const size_t maxBytes_;
    const size_t maxBuffer_;
    std::vector<ReplyBytes> free_;
    size_t keptBytes_ = 0;
};

}  // namespace net
