/*
 * Pins the byte layout of the wire messages and records, and how their readers behave on short or
 * wrong input. The encoders build messages, which are then checked at fixed offsets with U32At and
 * F32At or read back through a ByteReader, whose Ok() turns false once the bytes run out. The
 * length field counts the type byte and the payload, so a message's size is 10 plus its length.
 * The last tests cover the counter that MessageCodec stamps; its process-wide instance keeps its
 * state between tests.
 */
#include "message_codec.h"
#include "message_framing.h"
#include "payloads.h"

#include <bit>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

using Bytes = std::vector<uint8_t>;

// Joins four bytes, lowest first: 0, 0, 1, 0 gives 0x00010000. The top byte is cast first because,
// promoted to int, a value of 0x80 or more shifted by 24 would not fit. Bounds are not checked, so
// b needs at least at + 4 bytes.
uint32_t U32At(const Bytes& b, size_t at) {
    return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (static_cast<uint32_t>(b[at + 3]) << 24);
}
float F32At(const Bytes& b, size_t at) { return std::bit_cast<float>(U32At(b, at)); }

// The nodeId has four different bytes, so a swapped byte order shows, and the nine-character name
// leaves seven bytes of its 16-byte field to be zero.
wire::ObjectRecord SampleRecord(uint32_t id) {
    wire::ObjectRecord rec;
    rec.id = id;
    rec.type = 5;
    rec.position = {1.5f, -2.0f, 1000.25f};
    rec.turn = 270.0f;
    rec.SetModelName("road_ln_1");
    rec.halfExtents = {5.2493f, 0.05f, 5.2493f};
    rec.nodeId = 0x01020304;
    return rec;
}

TEST(Messages, GreetingRequestIsElevenBytes) {
    EXPECT_EQ(wire::GreetingRequest(), (Bytes{0, 0, 1, 0, 1, 0, 1, 0, 0, 0, 0}));
}

// The greeting payload is a fixed 128 bytes however short the text is: 11 + 128 = 139 in all, and
// the length is 1 + 128 = 129.
TEST(Messages, GreetingReplyIs139BytesOfTextAndZeros) {
    const auto payload = wire::EncodeGreeting(wire::GreetingText());
    const Bytes reply = wire::FrameMessage(0, 0, payload);
    ASSERT_EQ(reply.size(), 139u);
    EXPECT_EQ(U32At(reply, 6), 129u);
    EXPECT_EQ(reply[10], 0);
    const std::string text = "Welcome to the Voln Server v0.6.7 (May  4 2018)";
    EXPECT_EQ(std::string(reply.begin() + 11, reply.begin() + 11 + text.size()), text);
    for (size_t i = 11 + text.size(); i < reply.size(); ++i) ASSERT_EQ(reply[i], 0) << i;

    wire::ByteReader r{std::span(reply).subspan(11)};
    EXPECT_EQ(wire::ReadGreeting(r), text);
}

// The 300 characters are cut to 127, which keeps the last of the 128 bytes for the zero.
TEST(Messages, GreetingTextTooLongStillEndsWithAZero) {
    const auto payload = wire::EncodeGreeting(std::string(300, 'x'));
    EXPECT_EQ(payload[126], 'x');
    EXPECT_EQ(payload[127], 0);
}

// Area and Nodes carry four floats, so their length is 1 + 16 = 17. NodeObjects carries a 4-byte
// count and two 4-byte ids: 1 + 4 + 8 = 13.
TEST(Messages, RequestSizes) {
    const uint32_t twoIds[] = {7, 0x80000001u};
    struct Case {
        const char* name;
        Bytes message;
        size_t size;
        uint32_t length;
        uint8_t type;
    } cases[] = {
        {"WholeScene", wire::WholeSceneRequest(), 11, 1, 1},
        {"Area", wire::AreaRequest({1, 2, 3, 600}), 27, 17, 2},
        {"Nodes", wire::NodesRequest({1, 2, 3, 600}), 27, 17, 3},
        {"NodeObjects of two ids", wire::NodeObjectsRequest(twoIds), 23, 13, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(c.message.size(), c.size);
        EXPECT_EQ(U32At(c.message, 0), 0x00010000u);  // counter 0, first fixed word 1
        EXPECT_EQ(c.message[4], 1);
        EXPECT_EQ(c.message[5], 0);
        EXPECT_EQ(U32At(c.message, 6), c.length);
        EXPECT_EQ(c.message[10], c.type);
    }
}

TEST(Messages, AreaPayloadIsPointThenRadius) {
    const Bytes m = wire::AreaRequest({10.5f, 0.0f, -3.25f, 600.0f});
    EXPECT_EQ(F32At(m, 11), 10.5f);
    EXPECT_EQ(F32At(m, 15), 0.0f);
    EXPECT_EQ(F32At(m, 19), -3.25f);
    EXPECT_EQ(F32At(m, 23), 600.0f);
    const auto view = wire::ParseMessage(m);
    ASSERT_TRUE(view);
    wire::ByteReader r(view->payload);
    const auto p = wire::PointRadius::Read(r);
    EXPECT_EQ(p.z, -3.25f);
    EXPECT_EQ(p.radius, 600.0f);
    EXPECT_TRUE(r.Ok());
}

// A field that is cut short reads as 0 instead of a half-filled value, and so does the one after
// it.
TEST(Messages, ShortAreaPayloadLeavesMissingFieldsZero) {
    const auto full = wire::PointRadius{4, 5, 6, 7}.Encode();
    wire::ByteReader r{std::span(full).first(10)};  // x, y and half of z
    const auto p = wire::PointRadius::Read(r);
    EXPECT_EQ(p.x, 4);
    EXPECT_EQ(p.y, 5);
    EXPECT_EQ(p.z, 0);
    EXPECT_EQ(p.radius, 0);
    EXPECT_FALSE(r.Ok());
}

// An empty list is still sent with its 4-byte count: 11 + 4 = 15. Each record adds 96 bytes, so
// three give 15 + 288 = 303.
TEST(Messages, ObjectListReplySizes) {
    const std::vector<wire::ObjectRecord> three{SampleRecord(1), SampleRecord(2), SampleRecord(3)};
    struct Case {
        size_t objects;
        size_t size;
        uint32_t length;
    } cases[] = {{0, 15, 5}, {1, 111, 101}, {3, 303, 293}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.objects);
        const Bytes reply = wire::FrameMessage(0, 1, wire::EncodeObjectList(std::span(three).first(c.objects)));
        ASSERT_EQ(reply.size(), c.size);
        EXPECT_EQ(U32At(reply, 6), c.length);
        EXPECT_EQ(U32At(reply, 11), c.objects);
    }
}

// The checks look at the last record because a wrong record size would shift it the furthest.
TEST(Messages, ObjectListRoundTrip) {
    const std::vector<wire::ObjectRecord> three{SampleRecord(1), SampleRecord(2), SampleRecord(3)};
    const Bytes payload = wire::EncodeObjectList(three);
    wire::ByteReader r(payload);
    const auto back = wire::ReadObjectList(r);
    ASSERT_EQ(back.size(), 3u);
    EXPECT_TRUE(r.Ok());
    EXPECT_EQ(back[2].id, 3u);
    EXPECT_EQ(back[2].ModelName(), "road_ln_1");
    EXPECT_EQ(back[2].position, three[2].position);
    EXPECT_EQ(back[2].halfExtents, three[2].halfExtents);
    EXPECT_EQ(back[2].nodeId, three[2].nodeId);
}

// The list readers return the whole records that the bytes hold, whatever the count says, and
// leave the ByteReader failed, which tells a cut list from a full one.
TEST(Messages, ListCountsBeyondTheBytesAreNotTrusted) {
    using Reader = size_t (*)(wire::ByteReader&);
    const Reader ids = [](wire::ByteReader& r) { return wire::ReadNodeIdList(r).size(); };
    const Reader objects = [](wire::ByteReader& r) { return wire::ReadObjectList(r).size(); };
    const Reader nodes = [](wire::ByteReader& r) { return wire::ReadNodeList(r).size(); };
    Bytes oneAndAHalfObjects = wire::EncodeObjectList(std::vector{SampleRecord(1), SampleRecord(2)});
    // Two records make 4 + 192 = 196 bytes. Dropping 48 leaves the count of 2, one whole record
    // and half of the second.
    oneAndAHalfObjects.resize(oneAndAHalfObjects.size() - 48);
    struct Case {
        const char* name;
        Bytes payload;
        Reader read;
        size_t items;
    } cases[] = {
        // A count of 4 billion with one id present: one id, no huge allocation.
        {"ids", {0xff, 0xff, 0xff, 0xff, 9, 0, 0, 0}, ids, 1},
        {"objects", oneAndAHalfObjects, objects, 1},
        {"nodes", {0, 0, 0, 0x10}, nodes, 0},
        {"no count", {1, 0}, ids, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        wire::ByteReader r(c.payload);
        EXPECT_EQ(c.read(r), c.items);
        EXPECT_FALSE(r.Ok());
    }
}

TEST(Messages, NodeListRoundTrip) {
    wire::NodeRecord n;
    n.id = 42;
    n.centre = {25, 0, -25};
    n.halfExtents = {25, 1000, 25};
    const Bytes payload = wire::EncodeNodeList(std::vector{n, n});
    // The 4 is the count, and each node record takes 36 bytes.
    ASSERT_EQ(payload.size(), 4u + 72u);
    wire::ByteReader r(payload);
    const auto back = wire::ReadNodeList(r);
    ASSERT_EQ(back.size(), 2u);
    EXPECT_EQ(back[1].id, 42u);
    EXPECT_EQ(back[1].centre, n.centre);
    EXPECT_EQ(back[1].halfExtents, n.halfExtents);
}

// Fields follow each other with no padding, so the floats from byte 5 on sit at odd offsets, and a
// field changed in size would move all that follow it.
TEST(Records, ObjectRecordLayoutByteByByte) {
    const auto bytes = SampleRecord(0x11223344).Encode();
    const Bytes b(bytes.begin(), bytes.end());
    EXPECT_EQ(U32At(b, 0), 0x11223344u);
    EXPECT_EQ(b[4], 5);
    EXPECT_EQ(F32At(b, 5), 1.5f);
    EXPECT_EQ(F32At(b, 9), -2.0f);
    EXPECT_EQ(F32At(b, 13), 1000.25f);
    EXPECT_EQ(F32At(b, 17), 270.0f);
    EXPECT_EQ(std::string(b.begin() + 21, b.begin() + 30), "road_ln_1");
    for (size_t i = 30; i < 37; ++i) EXPECT_EQ(b[i], 0) << i;
    EXPECT_EQ(F32At(b, 37), 5.2493f);
    EXPECT_EQ(F32At(b, 41), 0.05f);
    EXPECT_EQ(F32At(b, 45), 5.2493f);
    EXPECT_EQ(U32At(b, 49), 0x01020304u);
    // Byte 95 is the checksum, so the zeros end at byte 94.
    for (size_t i = 53; i < 95; ++i) EXPECT_EQ(b[i], 0) << i;
}

TEST(Records, ChecksumIsTheXorOfTheFirst95Bytes) {
    wire::ObjectRecord zero;
    const auto z = zero.Encode();
    EXPECT_EQ(z[95], 0);

    const wire::ObjectRecord samples[] = {SampleRecord(1), SampleRecord(0xffffffffu), [] {
                                              wire::ObjectRecord r;
                                              r.id = 0x80;  // one bit set: the checksum is that bit
                                              return r;
                                          }()};
    for (const auto& rec : samples) {
        const auto bytes = rec.Encode();
        uint8_t x = 0;
        for (size_t i = 0; i < 95; ++i) x ^= bytes[i];
        EXPECT_EQ(bytes[95], x);
        EXPECT_TRUE(wire::ChecksumMatches(bytes));
    }
    EXPECT_EQ(samples[2].Encode()[95], 0x80);

    auto broken = SampleRecord(1).Encode();
    broken[60] ^= 1;
    EXPECT_FALSE(wire::ChecksumMatches(broken));
}

// Sixteen characters fill bytes 21 to 36, so reading has to stop at the field's end instead of
// looking for a zero. With a 17th, SetModelName returns false and keeps the name it had.
TEST(Records, SixteenByteNameHasNoTerminatingZero) {
    wire::ObjectRecord rec;
    EXPECT_TRUE(rec.SetModelName("abcdefghijklmnop"));
    const auto bytes = rec.Encode();
    EXPECT_EQ(bytes[36], 'p');
    wire::ByteReader r(bytes);
    EXPECT_EQ(wire::ObjectRecord::Read(r).ModelName(), "abcdefghijklmnop");
    EXPECT_FALSE(rec.SetModelName("abcdefghijklmnopq"));
    EXPECT_EQ(rec.ModelName(), "abcdefghijklmnop");
}

TEST(Records, NodeRecordLayout) {
    wire::NodeRecord n;
    n.id = 9;
    n.centre = {1, 2, 3};
    n.halfExtents = {4, 5, 6};
    // 70000 needs more than 16 bits; cut to 16 it would come back as 4464.
    n.objectCount = 70000;
    const auto bytes = n.Encode();
    const Bytes b(bytes.begin(), bytes.end());
    ASSERT_EQ(b.size(), 36u);
    EXPECT_EQ(U32At(b, 0), 9u);
    EXPECT_EQ(F32At(b, 4), 1);
    EXPECT_EQ(F32At(b, 12), 3);
    EXPECT_EQ(F32At(b, 16), 4);
    EXPECT_EQ(F32At(b, 24), 6);
    EXPECT_EQ(U32At(b, 28), 70000u);
    for (size_t i = 32; i < 36; ++i) EXPECT_EQ(b[i], 0);
    wire::ByteReader back(b);
    EXPECT_EQ(wire::NodeRecord::Read(back).objectCount, 70000u);
}

// A size of 0 means the message's end is not known. It is known once the 10 bytes through the
// length field are there, even while the rest is still missing, and it leaves out bytes of a
// following message.
TEST(Framing, CheckFrame) {
    const Bytes area = wire::AreaRequest({1, 2, 3, 600});
    // Rewrites only the length of an 11-byte message, so a large length comes with far too few
    // bytes.
    auto withLength = [](uint32_t length) {
        Bytes b = wire::GreetingRequest();
        b[6] = static_cast<uint8_t>(length);
        b[7] = static_cast<uint8_t>(length >> 8);
        b[8] = static_cast<uint8_t>(length >> 16);
        b[9] = static_cast<uint8_t>(length >> 24);
        return b;
    };
    Bytes areaAndMore = area;
    areaAndMore.insert(areaAndMore.end(), {0, 0, 1});
    struct Case {
        const char* name;
        Bytes bytes;
        wire::FrameStatus status;
        size_t size;
    } cases[] = {
        {"empty", {}, wire::FrameStatus::NeedMore, 0},
        {"nine bytes", Bytes(area.begin(), area.begin() + 9), wire::FrameStatus::NeedMore, 0},
        {"length known", Bytes(area.begin(), area.begin() + 10), wire::FrameStatus::NeedMore, 27},
        {"one byte short", Bytes(area.begin(), area.end() - 1), wire::FrameStatus::NeedMore, 27},
        {"whole", area, wire::FrameStatus::Complete, 27},
        {"whole and the next begun", areaAndMore, wire::FrameStatus::Complete, 27},
        {"greeting", wire::GreetingRequest(), wire::FrameStatus::Complete, 11},
        {"length 0", withLength(0), wire::FrameStatus::InvalidLength, 0},
        {"length at the limit", withLength(wire::kMaxRequestLength), wire::FrameStatus::NeedMore,
         10 + wire::kMaxRequestLength},
        {"length above the limit", withLength(wire::kMaxRequestLength + 1), wire::FrameStatus::InvalidLength, 0},
        {"length 0xffffffff", withLength(0xffffffffu), wire::FrameStatus::InvalidLength, 0},
    };
    // Length 0 is refused because the length counts at least the type byte. Adding 10 to
    // 0xffffffff in 32 bits would wrap to 9, so the limit has to be tested on the length itself.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto check = wire::CheckFrame(c.bytes);
        EXPECT_EQ(check.status, c.status);
        EXPECT_EQ(check.size, c.size);
    }
}

// The payload is limited to the bytes present: 20 - 11 = 9, not the 16 that the length claims. Ten
// bytes have no room for the type, so there is no view at all.
TEST(Framing, ParseMessageKeepsThePayloadInsideTheBuffer) {
    Bytes m = wire::AreaRequest({1, 2, 3, 4});
    auto view = wire::ParseMessage(m);
    ASSERT_TRUE(view);
    EXPECT_EQ(view->header.Type(), wire::MessageType::Area);
    EXPECT_EQ(view->payload.size(), 16u);
    m.resize(20);  // length still says 17
    view = wire::ParseMessage(m);
    ASSERT_TRUE(view);
    EXPECT_EQ(view->payload.size(), 9u);
    EXPECT_FALSE(wire::ParseMessage(Bytes(10, 0)));
}

// Without auto-increment the codec stamps the last counter it received, low byte first, and
// framing does not change it.
TEST(MessageCodec, EchoesTheLastReceivedCounter) {
    wire::MessageCodec codec;
    wire::MessageHeader received;
    received.counter = 0x1234;
    codec.Received(received);
    const Bytes reply = codec.Frame(wire::MessageType::Greeting);
    EXPECT_EQ(reply[0], 0x34);
    EXPECT_EQ(reply[1], 0x12);
    EXPECT_EQ(codec.Frame(wire::MessageType::Greeting)[0], 0x34);  // no step
}

TEST(MessageCodec, AutoIncrementStepsAfterEachSendAndWraps) {
    wire::MessageCodec codec;
    codec.SetAutoIncrement(true);
    wire::MessageHeader received;
    received.counter = 0xfffe;
    codec.Received(received);  // ignored while stepping
    EXPECT_EQ(codec.Counter(), 0);
    // Each call returns the counter and then steps it. These take 0 to 0xfffd, the next two take
    // the last 16-bit values, and Frame takes the 0 after the wrap, which leaves the counter at 1.
    for (int i = 0; i < 0xfffe; ++i) codec.TakeSendCounter();
    EXPECT_EQ(codec.TakeSendCounter(), 0xfffe);
    EXPECT_EQ(codec.TakeSendCounter(), 0xffff);
    const Bytes wrapped = codec.Frame(wire::MessageType::Area);
    EXPECT_EQ(wrapped[0], 0);
    EXPECT_EQ(wrapped[1], 0);
    EXPECT_EQ(codec.Counter(), 1);
}

TEST(MessageCodec, ProcessInstanceStartsEchoingAndIsShared) {
    // Holds only while no earlier test in the process has turned stepping on for the shared
    // instance.
    EXPECT_FALSE(wire::MessageCodec::Instance().AutoIncrement());
    // What the network thread records is what the reply thread stamps.
    wire::MessageHeader received;
    received.counter = 0x1234;
    wire::MessageCodec::Instance().Received(received);
    const Bytes reply = wire::MessageCodec::Instance().Frame(wire::MessageType::Greeting);
    EXPECT_EQ(reply[0], 0x34);
    EXPECT_EQ(reply[1], 0x12);
    // Puts the counter back to 0, since the instance outlives this test and would stamp 0x1234 on
    // later frames.
    received.counter = 0;
    wire::MessageCodec::Instance().Received(received);
}

}  // namespace
