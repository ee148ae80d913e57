// Bytes as they arrive on one server connection: cut into whole messages by
// the framing rules, each payload read as its type says.
#include <cstdint>
#include <cstdlib>
#include <span>

#include "message_framing.h"
#include "payloads.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::span<const uint8_t> rest(data, size);
    while (!rest.empty()) {
        const wire::FrameCheck check = wire::CheckFrame(rest);
        // An incomplete or refused frame gives no place where the next message could start, so the
        // rest is dropped.
        if (check.status != wire::FrameStatus::Complete) break;
        // Both bounds matter below: first and subspan need a size within rest, and a size of at
        // least a header makes each pass shrink rest, so the loop ends.
        if (check.size > rest.size() || check.size < wire::MessageHeader::kSize) std::abort();
        const auto view = wire::ParseMessage(rest.first(check.size));
        if (!view || view->payload.size() + wire::MessageHeader::kSize != check.size) std::abort();
        wire::ByteReader reader(view->payload);
        switch (view->header.Type()) {
            case wire::MessageType::Area:
            case wire::MessageType::Nodes:
                wire::PointRadius::Read(reader);
                break;
            case wire::MessageType::NodeObjects: {
                const auto ids = wire::ReadNodeIdList(reader);
                // A count of 1000 over 8 payload bytes may yield 2 ids at most.
                if (ids.size() * 4 > view->payload.size()) std::abort();
                break;
            }
            default:
                break;
        }
        rest = rest.subspan(check.size);
    }
    return 0;
}
