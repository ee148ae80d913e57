#include "reply_buffers.h"

namespace net {

std::vector<uint8_t> ReplyBuffers::Take() {
    if (free_.empty()) return {};
    std::vector<uint8_t> b = std::move(free_.back());
    free_.pop_back();
    keptBytes_ -= b.capacity();
    b.clear();
    return b;
}

void ReplyBuffers::Give(std::vector<uint8_t>&& buffer) {
    size_t bytes = buffer.capacity();
    if (bytes == 0 || bytes > maxBuffer_ || keptBytes_ + bytes > maxBytes_) return;
    keptBytes_ += bytes;
    free_.push_back(std::move(buffer));
}

void ReplyBuffers::Clear() {
    std::vector<std::vector<uint8_t>>().swap(free_);
    keptBytes_ = 0;
}

}  // namespace net
