#include "reply_buffers.h"

namespace net {

std::vector<uint8_t> ReplyBuffers::Take() {
    std::vector<uint8_t> b;
    {
        std::lock_guard lock(mutex_);
        if (free_.empty()) return b;
        b = std::move(free_.back());
        free_.pop_back();
        keptBytes_ -= b.capacity();
    }
    b.clear();
    return b;
}

void ReplyBuffers::Give(std::vector<uint8_t>&& buffer) {
    size_t bytes = buffer.capacity();
    if (bytes == 0 || bytes > maxBuffer_) return;
    std::vector<uint8_t> dropped;
    {
        std::lock_guard lock(mutex_);
        if (keptBytes_ + bytes > maxBytes_) {
            dropped = std::move(buffer);  // freed outside the lock
        } else {
            keptBytes_ += bytes;
            free_.push_back(std::move(buffer));
        }
    }
}

size_t ReplyBuffers::KeptBytes() const {
    std::lock_guard lock(mutex_);
    return keptBytes_;
}

}  // namespace net
