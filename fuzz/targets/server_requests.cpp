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

namespace {

constexpr size_t kMaxReply = size_t{1} << 20;
const object::HalfExtents kHouse{5, 4, 5};
const object::HalfExtents kRoad{5.2f, 0.1f, 5.2f};

object::SceneObject At(uint32_t id, float x, float z, const object::HalfExtents* half) {
    object::SceneObject o;
    o.id = id;
    o.aabbHalf = half;
    o.transform[12] = x;
    o.transform[13] = (*half)[1];
    o.transform[14] = z;
    o.type = static_cast<uint8_t>(id % 8);
    o.modelName = {'h', 'o', 'u', 's', 'e'};
    return o;
}

std::unique_ptr<net::RequestHandler> handler;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    static object::ServerScene demo(1, 1);
    demo.AddNode({0, 0, 0}, {1000, 1000, 1000});
    demo.AddObject(At(0, 0, 0, &kHouse));
    demo.AddObject(At(1, 10, -3, &kRoad));
    static object::ServerScene town(12, 12);
    town.AddNodeGrid(12, 12, 50);
    uint32_t id = 2;
    for (int row = 0; row < 12; ++row)
        for (int col = 0; col < 12; ++col)
            town.AddObject(At(id++, (col - 6) * 10.4986f, (row - 6) * 10.4986f, (row + col) % 3 ? &kRoad : &kHouse));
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

        std::vector<uint8_t> reply;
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
