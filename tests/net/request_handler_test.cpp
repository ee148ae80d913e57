/*
 * Checks the request handler in-process, without sockets, on a small hand-placed town and a demo
 * scene of two objects. Each test builds the scenes, makes a handler over them with an area limit,
 * and passes a framed request through Answer, which also checks the reply's size and type; Objects
 * then decodes replies that hold object records. Expected values come from the scenes themselves,
 * from the handler's node directory or from fixed bytes. The last two tests deal with size: the
 * cap above which no reply is built, and the bound that is known before any work.
 */
#include "request_handler.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <map>
#include <numbers>
#include <set>

#include "message_framing.h"
#include "payloads.h"
#include "used_reply_buffer.h"

namespace net {
namespace {

// SceneObject keeps a pointer to its half extents, so these have to outlive every scene; at
// namespace scope they do.
constexpr object::HalfExtents kLong{12, 3, 2};
constexpr object::HalfExtents kSmall{1, 1, 1};

// Builds an object turned about the vertical axis, its position in elements 12 to 14 of the
// matrix. The centre is raised by the half height, so the box stands on y = 0: a kLong object gets
// y = 3. At 90 degrees element 2 becomes -1 and element 8 becomes 1.
object::SceneObject Turned(uint32_t id, float x, float z, float degrees, const object::HalfExtents* half) {
    object::SceneObject o;
    o.id = id;
    o.aabbHalf = half;
    double a = degrees * std::numbers::pi / 180;
    o.transform[0] = static_cast<float>(std::cos(a));
    o.transform[2] = static_cast<float>(-std::sin(a));
    o.transform[8] = static_cast<float>(std::sin(a));
    o.transform[10] = static_cast<float>(std::cos(a));
    o.transform[12] = x;
    o.transform[13] = (*half)[1];
    o.transform[14] = z;
    // Copies the five letters without a terminating zero; the rest of modelName stays as
    // SceneObject set it up.
    std::memcpy(o.modelName.data(), "house", 5);
    return o;
}

// A town of 4 x 3 nodes (W 4, H 6) with objects scattered over it, some turned,
// some near cell borders and one outside the grid.
struct Town {
    object::ServerScene demo{1, 1};
    object::ServerScene town{10, 10};
    Town() {
        demo.AddNode({0, 0, 0}, {1000, 1000, 1000});
        demo.AddObject(Turned(1, 3, 4, 0, &kSmall));
        demo.AddObject(Turned(2, -3, 4, 90, &kLong));
        town.AddNodeGrid(4, 6, 50);
        uint32_t id = 100;
        // Nine x values (-95 to 89) by five z values (-70 to 54) give 45 objects with ids 100 to
        // 144. Odd ids are long boxes at odd multiples of 45 degrees, so they lie diagonally; even
        // ids are small ones at quarter turns. With the two below the town holds 47.
        for (float x = -95; x < 100; x += 23)
            for (float z = -70; z < 75; z += 31, ++id)
                town.AddObject(Turned(id, x, z, (id % 8) * 45.f, id % 2 ? &kLong : &kSmall));
        town.AddObject(Turned(id++, 0, 0, 30, &kLong));       // on the corner of four cells
        town.AddObject(Turned(id++, 400, -300, 0, &kSmall));  // outside: the last column, first row
    }
};

// Also checks what holds for each reply that is sent: the reported payload size plus the header is
// the whole length, and the type is that of the request. An empty reply skips this, as it has no
// header to look at.
std::vector<uint8_t> Answer(const RequestHandler& h, const std::vector<uint8_t>& request, size_t cap = 1u << 26,
                            QueryResult* result = nullptr) {
    Query q;
    q.message = request;
    ReplyBytes reply = net_testing::UsedReplyBuffer();
    QueryResult r = h.HandleQuery(q, cap, reply);
    if (result) *result = r;
    if (!reply.empty()) {
        EXPECT_EQ(r.payloadBytes + wire::MessageHeader::kSize, reply.size());
        EXPECT_EQ(reply[10], request[10]);
    }
    return {reply.begin(), reply.end()};
}

// Needs a reply with at least a whole header, since subspan may not start past the end. Nothing
// may be left over after the list, so a count too small for the bytes sent fails here.
std::vector<wire::ObjectRecord> Objects(const std::vector<uint8_t>& reply) {
    wire::ByteReader r{std::span<const uint8_t>(reply).subspan(wire::MessageHeader::kSize)};
    auto list = wire::ReadObjectList(r);
    EXPECT_TRUE(r.Ok());
    EXPECT_EQ(r.Remaining(), 0u);
    return list;
}

TEST(RequestHandler, GreetingIs139BytesOfTheFixedText) {
    Town t;
    RequestHandler h(t.demo, t.town, 100);
    std::vector<uint8_t> reply = Answer(h, wire::GreetingRequest());
    ASSERT_EQ(reply.size(), 139u);
    // The length field counts the type byte and the 128 payload bytes, 129 in all; the ten bytes
    // before the type are not included, hence 139 for the message.
    EXPECT_EQ(reply[6], 129);
    // Reads up to the first zero byte. The text takes 47 of the 128 payload bytes, and the loop
    // below checks that the other 81 are zero.
    std::string text(reinterpret_cast<const char*>(reply.data() + 11));
    EXPECT_EQ(text, "Welcome to the Voln Server v0.6.7 (May  4 2018)");
    for (size_t i = 11 + text.size(); i < reply.size(); ++i) EXPECT_EQ(reply[i], 0);
}

TEST(RequestHandler, WholeSceneDescribesTheDemoScene) {
    Town t;
    RequestHandler h(t.demo, t.town, 100);
    auto records = Objects(Answer(h, wire::WholeSceneRequest()));
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[1].Encode(), RecordOf(t.demo.GetAllObjects()[1]).Encode());
    // The angle is worked back from the matrix, where the cosine of 90 degrees is not quite 0, and
    // must still come out as exactly 90.
    EXPECT_EQ(records[1].turn, 90.f);
    EXPECT_EQ(records[1].nodeId, 0u);
}

TEST(RequestHandler, AreaAnswersWhatTheTownFinds) {
    Town t;
    RequestHandler h(t.demo, t.town, 7);
    auto records = Objects(Answer(h, wire::AreaRequest({10, 0, -20, 60})));
    auto expected = t.town.FindObjectsAround(10, 0, -20, 60, 7);
    ASSERT_EQ(records.size(), expected.size());
    // Exactly 7 shows that the limit was reached, so the comparison below covers which objects are
    // kept as well as their order.
    ASSERT_EQ(records.size(), 7u);
    for (size_t i = 0; i < records.size(); ++i) EXPECT_EQ(records[i].Encode(), RecordOf(*expected[i]).Encode());
}

TEST(RequestHandler, ShortAreaPayloadTakesZeroForMissingFields) {
    Town t;
    RequestHandler h(t.demo, t.town, 1000);
    // Encoded with z = 10, but the last case passes just the first 8 bytes, x and y. So z reads as
    // 0, not 10. Three bytes do not fill even x, and everything is 0.
    const auto point = wire::PointRadius{-40, 0, 10, 0}.Encode();
    struct Case {
        std::vector<uint8_t> payload;
        wire::PointRadius means;
    } cases[] = {
        {{1, 2, 3}, {0, 0, 0, 0}},
        {{}, {0, 0, 0, 0}},
        {std::vector<uint8_t>(point.begin(), point.begin() + 8), {-40, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        auto records = Objects(Answer(h, wire::FrameMessage(0, 2, c.payload)));
        auto expected = t.town.FindObjectsAround(c.means.x, c.means.y, c.means.z, c.means.radius, 1000);
        EXPECT_EQ(records.size(), expected.size()) << c.payload.size();
    }
    // A radius of 0 at the corner still finds the object standing on it.
    EXPECT_EQ(Objects(Answer(h, wire::FrameMessage(0, 2, std::vector<uint8_t>{1, 2, 3}))).size(), 1u);
}

TEST(RequestHandler, UnknownTypeSendsNothing) {
    Town t;
    RequestHandler h(t.demo, t.town, 100);
    QueryResult r;
    EXPECT_TRUE(Answer(h, wire::FrameMessage(0, 9, std::vector<uint8_t>{1, 2}), 1u << 20, &r).empty());
    EXPECT_EQ(r.payloadBytes, 0u);
    // An empty reply alone does not tell the two silent outcomes apart: exceedsCap is false for an
    // unknown type and true for a reply that would be too large.
    EXPECT_FALSE(r.exceedsCap);
}

TEST(RequestHandler, NodesAndNodeObjectsCoverTheTownOnceInsideTheNodeBoxes) {
    Town t;
    RequestHandler h(t.demo, t.town, 100);
    std::vector<uint8_t> nodesReply = Answer(h, wire::NodesRequest({0, 0, 0, 1e9f}));
    wire::ByteReader r{std::span<const uint8_t>(nodesReply).subspan(11)};
    uint32_t count = r.U32();
    // 11 header bytes and 4 for the count come before the first record, and each record is 36
    // bytes long.
    ASSERT_EQ(nodesReply.size(), 15u + 36u * count);
    std::vector<uint32_t> ids;
    std::map<uint32_t, wire::NodeRecord> boxes;
    std::map<uint32_t, uint32_t> counts;
    for (uint32_t i = 0; i < count; ++i) {
        size_t at = 15 + 36 * i;
        wire::ByteReader one{std::span<const uint8_t>(nodesReply).subspan(at, 36)};
        wire::NodeRecord n = wire::NodeRecord::Read(one);
        ids.push_back(n.id);
        boxes[n.id] = n;
        // The object count sits behind the id (4 bytes) and six floats (24 bytes), at offset 28;
        // the last four bytes of the record must be 0.
        wire::ByteReader tail{std::span<const uint8_t>(nodesReply).subspan(at + 28, 8)};
        counts[n.id] = tail.U32();
        EXPECT_EQ(tail.U32(), 0u);
    }
    EXPECT_TRUE(std::is_sorted(ids.begin(), ids.end()));
    EXPECT_LE(ids.size(), 12u);

    auto records = Objects(Answer(h, wire::NodeObjectsRequest(ids)));
    std::set<uint32_t> seen;
    std::map<uint32_t, uint32_t> perNode;
    for (const wire::ObjectRecord& o : records) {
        EXPECT_TRUE(seen.insert(o.id).second) << "object " << o.id << " twice";
        // Has to come before the lookup below, where operator[] would quietly add an empty box for
        // an unknown node.
        ASSERT_TRUE(boxes.count(o.nodeId));
        perNode[o.nodeId] += 1;
        const wire::NodeRecord& n = boxes[o.nodeId];
        // Box sides are compared along the axes, so the turn has to be applied first: a kLong box
        // at 90 degrees reaches 2 along x and 12 along z. The 1e-4 below allows for float
        // rounding.
        auto turned = NodeDirectory::TurnedHalfXZ(o.halfExtents, o.turn);
        double half[3] = {turned[0], o.halfExtents[1], turned[1]};
        for (int a = 0; a < 3; ++a) {
            EXPECT_LE(double{n.centre[a]} - n.halfExtents[a], double{o.position[a]} - half[a] + 1e-4) << o.id;
            EXPECT_GE(double{n.centre[a]} + n.halfExtents[a], double{o.position[a]} + half[a] - 1e-4) << o.id;
        }
        EXPECT_EQ(o.Encode()[95], wire::RecordChecksum(o.Encode()));
    }
    EXPECT_EQ(seen.size(), t.town.GetAllObjects().size());
    // Also fails for a listed node whose count is 0, as perNode gets entries from objects alone.
    EXPECT_EQ(perNode, counts);
}

TEST(RequestHandler, NodeObjectsInRequestOrderSkippingUnknownIds) {
    Town t;
    RequestHandler h(t.demo, t.town, 100);
    std::vector<uint32_t> request = {5, 999999, 0};
    auto records = Objects(Answer(h, wire::NodeObjectsRequest(request)));
    size_t five = h.Nodes().ObjectsOf(5).size(), zero = h.Nodes().ObjectsOf(0).size();
    // With fewer than two objects in node 5 the check for rising ids below would compare nothing.
    ASSERT_GT(five, 1u);
    ASSERT_EQ(records.size(), five + zero);
    for (size_t i = 0; i < records.size(); ++i) {
        EXPECT_EQ(records[i].nodeId, i < five ? 5u : 0u);
        if (i + 1 < five) {
            EXPECT_LT(records[i].id, records[i + 1].id);
        }
    }
    // A count beyond the ids present reads the ids present.
    std::vector<uint8_t> payload = wire::EncodeNodeIdList(std::vector<uint32_t>{5});
    // Overwrites the low byte of the little-endian count: it now claims 200 ids where one follows.
    payload[0] = 200;
    EXPECT_EQ(Objects(Answer(h, wire::FrameMessage(0, 4, payload))).size(), five);
}

TEST(RequestHandler, ReplyAboveTheCapIsNotBuilt) {
    Town t;
    RequestHandler h(t.demo, t.town, 100);
    QueryResult r;
    // Node 5 a thousand times over takes far more than 4096 bytes.
    std::vector<uint32_t> many(1000, 5);
    EXPECT_TRUE(Answer(h, wire::NodeObjectsRequest(many), 4096, &r).empty());
    EXPECT_TRUE(r.exceedsCap);
}

// Waiting queries are charged by the bound before any work: it must never be
// below the reply really made, and is exact where the request says it all.
TEST(RequestHandler, ReplyBoundCoversEveryReply) {
    Town t;
    struct Case {
        const char* name;
        int32_t limit;
        std::vector<uint8_t> request;
        bool exact;
    };
    std::vector<uint32_t> repeated(300, 5);
    std::vector<uint32_t> mixed = {5, 999999, 0, 5};
    std::vector<uint8_t> countBeyondIds = wire::EncodeNodeIdList(std::vector<uint32_t>{5});
    countBeyondIds[0] = 200;
    // An exact case must meet the bound to the byte. The others may stay below it: an area with
    // nothing near sends 15 bytes, header and count, whatever the limit would have allowed.
    const Case cases[] = {
        {"greeting", 100, wire::GreetingRequest(), true},
        {"whole scene", 100, wire::WholeSceneRequest(), true},
        {"area, capped", 3, wire::AreaRequest({0, 0, 0, 1000}), true},
        {"area, none near", 100, wire::AreaRequest({5000, 0, 5000, 1}), false},
        {"area, limit 0", 0, wire::AreaRequest({0, 0, 0, 1000}), true},
        {"area, limit above the town", 100000, wire::AreaRequest({0, 0, 0, 100000}), false},
        {"nodes, all", 100, wire::NodesRequest({0, 0, 0, 100000}), true},
        {"nodes, some", 100, wire::NodesRequest({0, 0, 0, 30}), false},
        {"node objects, repeated", 100, wire::NodeObjectsRequest(repeated), true},
        {"node objects, unknown ids", 100, wire::NodeObjectsRequest(mixed), true},
        {"node objects, count beyond the ids", 100, wire::FrameMessage(0, 4, countBeyondIds), true},
        {"unknown type", 100, wire::FrameMessage(0, 9, {}), true},
    };
    for (const Case& k : cases) {
        // The limit is fixed when a handler is made, so each case needs its own.
        RequestHandler h(t.demo, t.town, k.limit);
        const size_t bound = h.ReplyBound(k.request);
        const size_t made = Answer(h, k.request).size();
        if (k.exact)
            EXPECT_EQ(bound, made) << k.name;
        else
            EXPECT_GE(bound, made) << k.name;
    }
}

}  // namespace
}  // namespace net
