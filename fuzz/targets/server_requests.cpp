// Bytes as they arrive on one server connection: cut into whole messages by
// the framing the network engine uses, each answered against a small town.
// Every reply must be one well-formed message no larger than the cap.
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <span>

#include "message_framing.h"
#include "request_handler.h"
#include "scene.h"
#include "../small_town.h"

namespace {

constexpr size_t kMaxReply = size_t{1} << 20;

std::unique_ptr<net::RequestHandler> handler;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    static object::ServerScene demo(1, 1);
    static object::ServerScene town(12, 12);
    small_town::Build(demo, town);
    handler = std::make_unique<net::RequestHandler>(demo, town, 100);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::span<const uint8_t> rest(data, size);
    while (!rest.empty()) {
        const wire::FrameCheck check = wire::CheckFrame(rest);
        if (check.status != wire::FrameStatus::Complete) break;
        if (check.size > rest.size() || check.size < wire::MessageHeader::kSize) std::abort();
        net::Query q;
        q.message.assign(rest.begin(), rest.begin() + static_cast<std::ptrdiff_t>(check.size));
        rest = rest.subspan(check.size);

        net::ReplyBytes reply;
        const net::QueryResult result = handler->HandleQuery(q, kMaxReply, reply);
        if (reply.empty()) continue;
        if (reply.size() > kMaxReply || result.exceedsCap) std::abort();
        // The reply frames itself: its length covers exactly what follows it.
        const wire::FrameCheck own = wire::CheckFrame(reply, UINT32_MAX);
        if (own.status != wire::FrameStatus::Complete || own.size != reply.size()) std::abort();
        if (reply.size() != wire::MessageHeader::kSize + result.payloadBytes) std::abort();
        if (reply[10] != q.message[10]) std::abort();
    }
    return 0;
}
