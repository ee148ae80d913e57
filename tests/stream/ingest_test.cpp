/*
 * Feeds object records straight into a scene store, without a network, and checks what
 * IngestObjects makes of them. Records are built by the fake server's TownObject, queued in
 * pendingObjects and taken up in one pass, with a factory that stands in for model loading and
 * logs each lookup. The first fixture covers creating and updating objects; the second gives the
 * store a small budget and checks which nodes leave and which records are refused. The placement
 * matrix is tested separately at quarter turns.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "fake_server.h"
#include "scene/scene_store.h"

namespace {

// The record has a fixed size and the copy is unchecked, so bytes must not be longer than it.
ObjectRecordBytes ToRecord(const Bytes& bytes) {
    ObjectRecordBytes record{};
    std::copy(bytes.begin(), bytes.end(), record.begin());
    return record;
}

struct IngestFixture : ::testing::Test {
    // Each model name gets a mesh index of its own; counts the lookups.
    CSceneObject Create(const std::string& name) {
        // Logged before the index is taken, so the first object gets mesh index 1.
        lookups.push_back(name);
        CSceneObject object;
        object.meshIndex = int(lookups.size());
        return object;
    }
    void Ingest(const std::vector<Bytes>& records) {
        for (const Bytes& r : records) store.pendingObjects.push_back(ToRecord(r));
        IngestObjects(store, camera, [this](const std::string& name) { return Create(name); });
    }
    // at() throws for a missing node or object, where operator[] on a map would add one and hide
    // the failure.
    const CSceneObject& Object(int node, int id) { return store.nodes.at(node).objects.at(id); }

    CSceneStore store;
    CCamera camera;
    std::vector<std::string> lookups;
};

TEST_F(IngestFixture, NewObjectTakesTheRecordsFields) {
    store.nodes[5].id = 5;
    Ingest({TownObject(42, 5, 7.5f, 0.0f)});
    EXPECT_EQ(store.objectsTotal, 1);
    ASSERT_EQ(lookups, std::vector<std::string>{"house"});
    const CSceneObject& o = Object(5, 42);
    EXPECT_EQ(o.id, 42);
    EXPECT_EQ(o.nodeId, 5);
    // The level of detail comes from the record's type field, which TownObject sets to 1.
    EXPECT_EQ(o.lodLevel, 1);
    EXPECT_EQ(o.aabbHalf, (Vec3{1.0f, 2.0f, 3.0f}));
    // Matrices are indexed column first, so m[3] holds the translation.
    EXPECT_EQ(o.modelMatrix.m[3][0], 7.5f);
    EXPECT_EQ(o.meshIndex, 1);
    EXPECT_TRUE(store.pendingObjects.empty());
}

TEST_F(IngestFixture, SecondRecordMovesTheObjectAndKeepsItsResources) {
    Ingest({TownObject(42, 5, 1.0f)});
    Bytes moved = TownObject(42, 5, 9.0f, 90.0f);
    moved[4] = 3;       // level-of-detail class
    // Byte 37 is the first after the 16 name bytes that start at 21. The exact comparison of
    // aabbHalf.x below would notice even this one bit.
    moved[37] ^= 0x40;  // half sizes change too, but stay as first received
    Ingest({moved});
    EXPECT_EQ(store.objectsTotal, 1);
    EXPECT_EQ(lookups.size(), 1u);
    const CSceneObject& o = Object(5, 42);
    EXPECT_EQ(o.modelMatrix.m[3][0], 9.0f);
    EXPECT_EQ(o.lodLevel, 3);
    EXPECT_EQ(o.meshIndex, 1);
    EXPECT_EQ(o.aabbHalf.x, 1.0f);
}

// Objects are kept per node, so an id needs to be unique only within its node.
TEST_F(IngestFixture, OneIdInTwoNodesIsTwoObjects) {
    Ingest({TownObject(42, 1), TownObject(42, 2)});
    EXPECT_EQ(store.objectsTotal, 2);
    EXPECT_EQ(Object(1, 42).nodeId, 1);
    EXPECT_EQ(Object(2, 42).nodeId, 2);
}

TEST_F(IngestFixture, UnknownNodeIdCreatesAnEmptyNodeAtTheOrigin) {
    Ingest({TownObject(1, 77)});
    const CSceneNode& node = store.nodes.at(77);
    // 77 is only the key in the map; the node's own id and box keep their defaults.
    EXPECT_EQ(node.id, 0);
    EXPECT_EQ(node.center, Vec3{});
    EXPECT_EQ(node.aabbHalf, Vec3{});
    EXPECT_EQ(node.objects.size(), 1u);
}

TEST_F(IngestFixture, SameBatchTwiceCountsOnce) {
    const std::vector<Bytes> batch = {TownObject(1, 1), TownObject(2, 1), TownObject(3, 2)};
    Ingest(batch);
    Ingest(batch);
    EXPECT_EQ(store.objectsTotal, 3);
    EXPECT_EQ(lookups.size(), 3u);
}

TEST_F(IngestFixture, EveryStepCopiesTheCameraForTheNetworkThread) {
    camera.target = {4.0f, 0.0f, -2.0f};
    // No records at all: the camera must be copied even when there is nothing to ingest.
    Ingest({});
    EXPECT_EQ(store.networkCamera.target, camera.target);
}

TEST_F(IngestFixture, ModelNameOfSixteenBytesHasNoTerminator) {
    Bytes record = TownObject(1, 1);
    // Fills the name field to its last byte, so reading it as a C string would run on into the
    // half sizes.
    std::memcpy(&record[21], "abcdefghijklmnop", 16);
    Ingest({record});
    EXPECT_EQ(lookups, std::vector<std::string>{"abcdefghijklmnop"});
}

// A store with a small budget, holding announced nodes 10 units wide.
struct BudgetFixture : IngestFixture {
    // The first two numbers are the caps that the tests count against: 10 objects and 6 nodes.
    void SetUp() override { store.budget = {10, 6, 100.0f}; }
    // A held node at x with n objects; needed as of the current pass.
    void Hold(std::int32_t id, float x, int n) {
        CSceneNode& node = store.nodes[id];
        node.id = id;
        node.center = {x, 0, 0};
        node.aabbHalf = {5, 5, 5};
        node.announced = true;
        node.lastNeeded = store.ingestPasses;
        for (int k = 0; k < n; ++k) node.objects[k].nodeId = id;
        ++store.nodesTotal;
        store.objectsTotal += n;
    }
    void IngestAt(float x, const std::vector<Bytes>& records) {
        camera.target = {x, 0, 0};
        for (const Bytes& r : records) store.pendingObjects.push_back(ToRecord(r));
        IngestObjects(store, camera, [this](const std::string& name) { return Create(name); });
    }
    // In the store's own order; the tests compare against ascending ids.
    std::vector<std::int32_t> Held() const {
        std::vector<std::int32_t> ids;
        for (const auto& [id, node] : store.nodes) ids.push_back(id);
        return ids;
    }
};

TEST_F(BudgetFixture, FarNodesGoLeastRecentlyNeededFirstOnlyOnceOverBudget) {
    Hold(1, 0, 4);
    IngestAt(0, {});
    Hold(2, 0, 4);  // needed one pass later than node 1
    IngestAt(2000, {});
    EXPECT_EQ(Held(), (std::vector<std::int32_t>{1, 2})) << "8 of 10 objects: within budget, far or not";

    // 8 + 3 = 11 objects is one too many. Nodes leave whole, so dropping node 1 with its 4 brings
    // the total to 7.
    IngestAt(2000, {TownObject(1, 3, 2000), TownObject(2, 3, 2000), TownObject(3, 3, 2000)});
    EXPECT_EQ(Held(), (std::vector<std::int32_t>{2, 3})) << "node 1 goes, needed longest ago";
    EXPECT_EQ(store.objectsTotal, 7);
    EXPECT_EQ(store.nodesTotal, 1) << "node 3 was never announced";
    EXPECT_EQ(store.recordsRefused, 0u);
}

TEST_F(BudgetFixture, NodesWithinTheRadiusStayAndAFullStoreRefusesNewObjects) {
    Hold(1, 590, 4);  // 585 from the camera
    Hold(2, -300, 4);
    std::vector<Bytes> flood;
    for (int id = 0; id < 50; ++id) flood.push_back(TownObject(100 + id, 5));
    IngestAt(0, flood);
    EXPECT_EQ(Held(), (std::vector<std::int32_t>{1, 2, 5}));
    EXPECT_EQ(store.objectsTotal, 10) << "held to the budget";
    // 8 of 10 places are taken, so 2 of the 50 records fit and 48 are refused.
    EXPECT_EQ(store.recordsRefused, 48u);

    // A server that keeps sending new objects for ever new nodes gets no further.
    for (int round = 0; round < 20; ++round) {
        std::vector<Bytes> more;
        for (int id = 0; id < 30; ++id) more.push_back(TownObject(1000 * round + id, 1000 + round));
        IngestAt(0, more);
    }
    EXPECT_LE(store.objectsTotal, 10);
    EXPECT_LE(store.nodes.size(), 6u);
}

TEST_F(BudgetFixture, NodesOverTheirCapGoEvenWithFewObjects) {
    for (int id = 1; id <= 6; ++id) Hold(id, 1000.0f * float(id), 0);
    IngestAt(0, {TownObject(1, 50)});
    // Seven nodes against a cap of 6. All six were held in the same pass, so age cannot decide and
    // distance does.
    EXPECT_EQ(Held(), (std::vector<std::int32_t>{1, 2, 3, 4, 5, 50})) << "6 goes, the farthest of the equally old";
    EXPECT_EQ(store.nodes.size(), 6u);
    // Node 50 came from a record alone and is not counted as announced: 6 - 1 = 5.
    EXPECT_EQ(store.nodesTotal, 5);
}

// A full store lets far nodes go, within the radius too, for nearer ones:
// after travel the nodes around the camera are held, not refused.
TEST_F(BudgetFixture, NearerNodesPushOutTheFarthestWithinTheRadius) {
    Hold(1, 500, 4);  // behind the camera once it has moved
    Hold(2, 300, 4);
    Hold(7, 10, 0);   // announced, its objects on their way
    // 4 + 4 + 5 = 13 is three over the budget, and the 4 objects of node 1 are enough to make
    // room.
    IngestAt(0, {TownObject(1, 7), TownObject(2, 7), TownObject(3, 7), TownObject(4, 7), TownObject(5, 7)});
    EXPECT_EQ(Held(), (std::vector<std::int32_t>{2, 7})) << "node 1, the farthest, made the room";
    EXPECT_EQ(store.objectsTotal, 9);
    EXPECT_EQ(store.recordsRefused, 0u);

    // A node farther than all held is the one refused, and marked so that it
    // is asked for again only once the camera has moved on.
    Hold(8, 450, 0);
    // 9 + 3 = 12: one record fits and two are refused, since nodes 2 and 7 are both nearer than
    // node 8.
    IngestAt(0, {TownObject(20, 8), TownObject(21, 8), TownObject(22, 8)});
    EXPECT_EQ(Held(), (std::vector<std::int32_t>{2, 7, 8}));
    EXPECT_EQ(store.objectsTotal, 10);
    EXPECT_EQ(store.recordsRefused, 2u);
    EXPECT_EQ(store.nodes.at(8).state, NodeState::Refused);
    EXPECT_EQ(store.nodes.at(2).objects.size(), 4u) << "nothing nearer went for it";
}

// The middle column is left out because a turn about y never changes it.
struct TurnCase {
    float degrees;
    Vec4 column0;
    Vec4 column2;
};

// GoogleTest finds this by argument type and prints the angle instead of the raw bytes of the
// struct.
void PrintTo(const TurnCase& turn, std::ostream* out) { *out << turn.degrees << " degrees"; }

class Placement : public ::testing::TestWithParam<TurnCase> {};

TEST_P(Placement, RotatesAboutYAndTranslates) {
    const Mat4 m = PlacementMatrix({1.0f, 2.0f, 3.0f}, GetParam().degrees);
    const Vec4& c0 = GetParam().column0;
    const Vec4& c2 = GetParam().column2;
    const float expected0[4] = {c0.x, c0.y, c0.z, c0.w};
    const float expected2[4] = {c2.x, c2.y, c2.z, c2.w};
    for (int r = 0; r < 4; ++r) {
        // Sine and cosine of an angle in radians are rounded, so a quarter turn gives only nearly
        // 0. The middle and translation columns involve no such rounding and are compared exactly.
        EXPECT_NEAR(m.m[0][r], expected0[r], 1e-6f) << "column 0 row " << r;
        EXPECT_NEAR(m.m[2][r], expected2[r], 1e-6f) << "column 2 row " << r;
        EXPECT_EQ(m.m[1][r], r == 1 ? 1.0f : 0.0f);
    }
    EXPECT_EQ(m.m[3][0], 1.0f);
    EXPECT_EQ(m.m[3][1], 2.0f);
    EXPECT_EQ(m.m[3][2], 3.0f);
    EXPECT_EQ(m.m[3][3], 1.0f);
}

// At 90 degrees the x axis turns to -z and the z axis to +x. The 270 row has the opposite signs,
// so a turn in the wrong direction fails, which 0 and 180 alone would not show.
INSTANTIATE_TEST_SUITE_P(Turns, Placement,
                         ::testing::Values(TurnCase{0.0f, {1, 0, 0, 0}, {0, 0, 1, 0}},
                                           TurnCase{90.0f, {0, 0, -1, 0}, {1, 0, 0, 0}},
                                           TurnCase{180.0f, {-1, 0, 0, 0}, {0, 0, -1, 0}},
                                           TurnCase{270.0f, {0, 0, 1, 0}, {-1, 0, 0, 0}}));

}  // namespace
