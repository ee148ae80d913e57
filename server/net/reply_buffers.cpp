/*
 * Works as a stack, the buffer given last going out first, while keptBytes_ stays the summed
 * capacity of free_.
 */
#include "reply_buffers.h"

namespace net {

ReplyBytes ReplyBuffers::Take() {
    if (free_.empty()) return {};
    ReplyBytes b = std::move(free_.back());
    free_.pop_back();
    keptBytes_ -= b.capacity();
    b.clear();
    return b;
}

void ReplyBuffers::Give(ReplyBytes&& buffer) {
    size_t bytes = buffer.capacity();
    if (bytes == 0 || bytes > maxBuffer_ || keptBytes_ + bytes > maxBytes_) return;
    keptBytes_ += bytes;
    free_.push_back(std::move(buffer));
}

void ReplyBuffers::Clear() {
    // Swapped rather than cleared, because clear() would keep the vector's own array.
    std::vector<ReplyBytes>().swap(free_);
    keptBytes_ = 0;
}

}  // namespace net
