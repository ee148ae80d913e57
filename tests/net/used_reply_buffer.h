#pragma once
// A reply buffer as the server hands one to a handler: empty, but holding an
// earlier reply's bytes, which growing it does not clear. A byte the handler
// leaves unwritten shows as kStale.
#include <cstdint>

#include "reply_bytes.h"

namespace net_testing {

constexpr uint8_t kStale = 0xEE;

inline net::ReplyBytes UsedReplyBuffer() {
    net::ReplyBytes b(size_t{1} << 20, kStale);
    b.clear();
    return b;
}

}  // namespace net_testing
