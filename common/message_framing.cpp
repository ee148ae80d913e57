/*
 * Finds message boundaries in received bytes, splits whole messages and builds new ones. A
 * receiver calls CheckFrame as bytes come in and, once it reports Complete, can give the first
 * size bytes to ParseMessage.
 */
#include "message_framing.h"

#include <algorithm>

namespace wire {

FrameCheck CheckFrame(std::span<const uint8_t> bytes, uint32_t maxLength) {
    if (bytes.size() < MessageHeader::kLengthEnd) return {FrameStatus::NeedMore, 0};
    // The length is the last 4 of the first 10 bytes. With a length of 5 the message takes 15
    // bytes, so 12 held bytes give NeedMore with size 15.
    ByteReader r(bytes.subspan(MessageHeader::kLengthEnd - 4, 4));
    const uint32_t length = r.U32();
    if (length == 0 || length > maxLength) return {FrameStatus::InvalidLength, 0};
    const size_t size = MessageHeader::kLengthEnd + static_cast<size_t>(length);
    if (bytes.size() < size) return {FrameStatus::NeedMore, size};
    return {FrameStatus::Complete, size};
}

std::optional<MessageView> ParseMessage(std::span<const uint8_t> message) {
    if (message.size() < MessageHeader::kSize) return std::nullopt;
    ByteReader r(message);
    MessageView view;
    view.header = MessageHeader::Read(r);
    // The test for 0 keeps the subtraction from wrapping to a huge number.
    const size_t wanted = view.header.length > 0 ? view.header.length - 1 : 0;
    // The payload is a view into message, not a copy, so the buffer must outlive it.
    view.payload = r.Rest().first(std::min(wanted, r.Remaining()));
    return view;
}

std::vector<uint8_t> FrameMessage(uint16_t counter, uint8_t type, std::span<const uint8_t> payload) {
    std::vector<uint8_t> out(MessageHeader::kSize + payload.size());
    ByteWriter w(out);
    MessageHeader header;
    header.counter = counter;
    // The length counts the type byte too: a payload of 12 bytes gives 13, in a message of 23
    // bytes.
    header.length = static_cast<uint32_t>(payload.size() + 1);
    header.type = type;
    header.Write(w);
    w.Bytes(payload);
    return out;
}

namespace {
std::vector<uint8_t> Request(MessageType type, std::span<const uint8_t> payload = {}) {
    return FrameMessage(0, static_cast<uint8_t>(type), payload);
}
}  // namespace

std::vector<uint8_t> GreetingRequest() { return Request(MessageType::Greeting); }
std::vector<uint8_t> WholeSceneRequest() { return Request(MessageType::WholeScene); }
std::vector<uint8_t> AreaRequest(const PointRadius& around) { return Request(MessageType::Area, around.Encode()); }
std::vector<uint8_t> NodesRequest(const PointRadius& around) { return Request(MessageType::Nodes, around.Encode()); }
std::vector<uint8_t> NodeObjectsRequest(std::span<const uint32_t> nodeIds) {
    return Request(MessageType::NodeObjects, EncodeNodeIdList(nodeIds));
}

}  // namespace wire
