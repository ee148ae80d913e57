// Bytes as they arrive on one server connection: cut into whole requests by
// the network engine's own framing, each answered against a small town.
// Every reply must be one well-formed message no larger than the cap.
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <span>

#include "message_framing.h"
#include "request_frames.h"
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
    const std::span<const uint8_t> input(data, size);
    size_t offered = 0;
    const net::TakenRequests taken = net::TakeRequests(input, [&](std::span<const uint8_t> message) {
        // Each request is whole, framed by its own length, and next in line.
        if (message.data() != input.data() + offered || message.size() < wire::MessageHeader::kSize ||
            wire::CheckFrame(message).status != wire::FrameStatus::Complete ||
            wire::CheckFrame(message).size != message.size())
            std::abort();
        offered += message.size();
        net::Query q;
        q.message.assign(message.begin(), message.end());

        std::vector<uint8_t> reply;
        const net::QueryResult result = handler->HandleQuery(q, kMaxReply, reply);
        if (reply.empty()) return;
        if (reply.size() > kMaxReply || result.exceedsCap) std::abort();
        // The reply frames itself: its length covers exactly what follows it.
        const wire::FrameCheck own = wire::CheckFrame(reply, UINT32_MAX);
        if (own.status != wire::FrameStatus::Complete || own.size != reply.size()) std::abort();
        if (reply.size() != wire::MessageHeader::kSize + result.payloadBytes) std::abort();
        if (reply[10] != q.message[10]) std::abort();
    });
    // What is left is an incomplete request, or one the engine drops the peer for.
    if (taken.consumed != offered || taken.consumed > size) std::abort();
    const wire::FrameCheck next = wire::CheckFrame(input.subspan(taken.consumed));
    if (taken.invalidLength != (next.status == wire::FrameStatus::InvalidLength) ||
        next.status == wire::FrameStatus::Complete)
        std::abort();
    return 0;
}
