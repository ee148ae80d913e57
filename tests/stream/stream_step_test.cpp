/*
 * Drives StreamStep by hand and checks which nodes it asks objects for, in what order, and what it
 * leaves in the store. A step asks for a node list around networkCamera when no wanted node is
 * left over, then for the objects of the nearest wanted nodes, and puts the records into
 * pendingObjects. While records wait there, the next step sleeps until IngestObjects takes them or
 * StopStreaming is called. The tests play the other thread: they move the camera, ingest and stop,
 * and hold sceneMutex when they touch the store while a step may be running.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <future>
#include <set>

#include "fake_server.h"
#include "scripted_link.h"
#include "stream_loops.h"
#include "vexo_9/stream_step.h"

namespace {

using Action = ScriptStep::Action;
using namespace std::chrono_literals;

struct StreamFixture : ScriptedStream<CSceneStore> {
    // Takes sceneMutex itself, so the tests call it outside their own locked blocks.
    int NodesTotal() {
        MutexLock lock(store.sceneMutex);
        return store.nodesTotal;
    }
};

// The bytes expected for type 4: the number of ids, then the ids, in the order in which the nodes
// should be asked for.
Bytes NodeObjectsRequest(const std::vector<std::uint32_t>& ids) {
    Bytes payload;
    PutU32(payload, std::uint32_t(ids.size()));
    for (std::uint32_t id : ids) PutU32(payload, id);
    return Message(4, payload);
}

TEST_F(StreamFixture, NewNodesOnlyAreAskedForAndNothingGoesOutWhileRecordsWait) {
    // Three node lists and two object lists: the last step finds no new node and sends a single
    // request.
    Start({{Action::Reply, NodeList({1, 2, 3})},
           {Action::Reply, ObjectList({TownObject(10, 1), TownObject(11, 2), TownObject(12, 3)})},
           {Action::Reply, NodeList({2, 3, 4}, 2.0f)},
           {Action::Reply, ObjectList({TownObject(13, 4)})},
           {Action::Reply, NodeList({2, 3, 4})}});
    store.networkCamera.target = {1.0f, 2.0f, 3.0f};

    StreamStep(link, store);
    EXPECT_EQ(NodesTotal(), 3);
    std::vector<Bytes> requests = server->Requests();
    ASSERT_EQ(requests.size(), 2u);
    Bytes point;
    for (float v : {1.0f, 2.0f, 3.0f, 600.0f}) PutF32(point, v);
    EXPECT_EQ(requests[0], Message(3, point));
    EXPECT_EQ(requests[1], NodeObjectsRequest({1, 2, 3}));
    {
        MutexLock lock(store.sceneMutex);
        ASSERT_EQ(store.pendingObjects.size(), 3u);
        EXPECT_EQ(store.pendingObjects[0][0], 10);
        EXPECT_EQ(store.pendingObjects[2][0], 12);
    }

    // Records are pending: the step sleeps until they are taken and sends nothing.
    auto waiting = std::async(std::launch::async, [&] { StreamStep(link, store); });
    EXPECT_EQ(waiting.wait_for(200ms), std::future_status::timeout);
    IngestObjects(store, CCamera{}, PlainObject);
    ASSERT_EQ(waiting.wait_for(10s), std::future_status::ready);
    // The woken step returned without an exchange of its own; the next call does the asking.
    EXPECT_EQ(server->Requests().size(), 2u);

    StreamStep(link, store);
    // Nodes 1 to 3 and the new node 4. Node 1 still counts although the second list does not name
    // it.
    EXPECT_EQ(NodesTotal(), 4);
    requests = server->Requests();
    ASSERT_EQ(requests.size(), 4u);
    EXPECT_EQ(requests[3], NodeObjectsRequest({4}));
    {
        MutexLock lock(store.sceneMutex);
        EXPECT_FLOAT_EQ(store.nodes.at(2).aabbHalf.x, 5.0f) << "a known node keeps its first box";
        // The second list was built at twice the size, half extents 10 instead of 5, and node 4
        // was first seen there, while node 2 keeps the 5 of the first list.
        EXPECT_FLOAT_EQ(store.nodes.at(4).aabbHalf.x, 10.0f);
        EXPECT_FLOAT_EQ(store.nodes.at(4).center.x, 40.0f);
    }
    IngestObjects(store, CCamera{}, PlainObject);

    // No new node: the next exchange is the next Nodes request, not NodeObjects.
    StreamStep(link, store);
    // The two requests of the first step, the two of the second and the node list of this one.
    EXPECT_EQ(server->Requests().size(), 5u);
    EXPECT_EQ(NodesTotal(), 4);
    EXPECT_TRUE(link.IsConnected());
}

TEST_F(StreamFixture, SilentServerEndsStreamingAfterTheTimeOut) {
    Start({{Action::Reply, NodeList({1})}, {Action::Silent, {}}});
    testing::internal::CaptureStdout();
    auto streaming = std::async(std::launch::async, [&] { StreamWhileConnected(link, store, StreamStep); });
    // The link gives up after 0.3 s; the 10 s are there so that a loop that never ends fails here
    // with a clear message.
    ASSERT_EQ(streaming.wait_for(10s), std::future_status::ready);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Server connection lost (no reply in time); streaming stopped\n");
    EXPECT_FALSE(link.IsConnected());
    // The node list had arrived before the silence, so its node stays known although its objects
    // never came.
    EXPECT_EQ(NodesTotal(), 1);
    MutexLock lock(store.sceneMutex);
    EXPECT_TRUE(store.pendingObjects.empty());
}

TEST_F(StreamFixture, StopWakesAStepThatWaitsForIngestion) {
    Start({{Action::Reply, NodeList({1})}, {Action::Reply, ObjectList({TownObject(1, 1)})}});
    // Leaves one record pending, which puts the first step of the loop below to sleep.
    StreamStep(link, store);
    auto streaming = std::async(std::launch::async, [&] { StreamWhileConnected(link, store, StreamStep); });
    EXPECT_EQ(streaming.wait_for(100ms), std::future_status::timeout);
    StopStreaming(store);
    EXPECT_EQ(streaming.wait_for(10s), std::future_status::ready);
    // Neither the woken step nor the loop around it sent a request after the stop.
    EXPECT_EQ(server->Requests().size(), 2u);
}

TEST(StreamOffline, NoConnectionMeansNoNodes) {
    ServerLink link;
    CSceneStore store;
    StreamStep(link, store);
    // The loop runs its step once even without a link, so this covers a second step on the same
    // empty store.
    StreamWhileConnected(link, store, StreamStep);
    EXPECT_EQ(store.nodesTotal, 0);
    EXPECT_TRUE(store.nodes.empty());
}

}  // namespace

namespace {

// Reads the count at byte 11 and the ids from byte 15 on, 4 bytes apart. The request has to be of
// type 4; in any other, these bytes mean something else.
std::vector<std::uint32_t> RequestedIds(const Bytes& request) {
    std::vector<std::uint32_t> ids;
    for (std::uint32_t i = 0; i < GetU32(request, 11); ++i) ids.push_back(GetU32(request, 15 + 4 * i));
    return ids;
}

// Both ends are included: Range(1, 70) gives 70 ids.
std::vector<std::int32_t> Range(std::int32_t first, std::int32_t last) {
    std::vector<std::int32_t> ids;
    for (std::int32_t id = first; id <= last; ++id) ids.push_back(id);
    return ids;
}

TEST_F(StreamFixture, NodesAreAskedForNearestFirstInBoundedBatches) {
    // Nodes 1..70 stand at x = 10 .. 700; the camera at x = 350.
    Start({{Action::Reply, NodeList(Range(1, 70))}, {Action::Reply, ObjectList({})}, {Action::Reply, ObjectList({})}});
    store.networkCamera.target = {350.0f, 0.0f, 0.0f};
    StreamStep(link, store);
    // No ingestion is needed in between, because the first object list was empty and left nothing
    // pending.
    StreamStep(link, store);
    const std::vector<Bytes> requests = server->Requests();
    ASSERT_EQ(requests.size(), 3u) << "the second batch needs no new node list";
    ASSERT_EQ(requests[1][10], 4);
    const std::vector<std::uint32_t> first = RequestedIds(requests[1]);
    ASSERT_EQ(first.size(), kNodesPerRequest);
    EXPECT_EQ(first[0], 35u);
    // Nodes 34 and 36 are both 10 units from the camera, so the check accepts them in either
    // order.
    EXPECT_EQ(std::set<std::uint32_t>(first.begin() + 1, first.begin() + 3), (std::set<std::uint32_t>{34, 36}));
    ASSERT_EQ(requests[2][10], 4);
    // The first batch took nodes 3 to 66. The centres of these six are 320, 330, 330, 340, 340 and
    // 350 units away, and of two at the same distance the lower id comes first.
    EXPECT_EQ(RequestedIds(requests[2]), (std::vector<std::uint32_t>{67, 2, 68, 1, 69, 70}));
    MutexLock lock(store.sceneMutex);
    // A node without objects counts as held once its reply has come; otherwise it would be asked
    // for again and again.
    EXPECT_EQ(store.nodes.at(70).state, NodeState::Held);
}

TEST_F(StreamFixture, NodesTheCameraLeftAreNeitherAskedForNorApplied) {
    // Node 1 by the origin, node 60 near the edge of the radius, 64 more just
    // beyond it on the other side, so that two of them miss the first batch.
    std::vector<std::pair<std::int32_t, float>> nodes = {{1, 10.0f}, {60, 590.0f}};
    // At 596 units these come after node 1 at 10 and node 60 at 590. The batch of 64 therefore
    // takes 62 of them and leaves two wanted.
    for (std::int32_t id : Range(100, 163)) nodes.emplace_back(id, -596.0f);
    Start({{Action::Reply, NodeListAt(nodes)},
           {Action::Reply, ObjectList({TownObject(1, 1), TownObject(2, 60)}), 150ms},
           {Action::Reply, NodeList({})}});
    store.networkCamera.target = {0.0f, 0.0f, 0.0f};
    auto step = std::async(std::launch::async, [&] { StreamStep(link, store); });
    // Makes sure that the request for objects is out before the camera moves; the scripted delay
    // of 150 ms then leaves time to move it before the reply.
    ASSERT_TRUE(server->WaitForRequests(2));
    {
        // While the objects are on their way the camera moves 500 units back:
        // node 60 leaves the radius, node 1 and the near ones stay.
        MutexLock lock(store.sceneMutex);
        // Node 60 is now 1,090 units away and node 1 is 510, against a radius of 600.
        store.networkCamera.target = {-500.0f, 0.0f, 0.0f};
    }
    ASSERT_EQ(step.wait_for(10s), std::future_status::ready);
    {
        MutexLock lock(store.sceneMutex);
        ASSERT_EQ(store.pendingObjects.size(), 1u) << "the record of node 60 is dropped";
        EXPECT_EQ(store.pendingObjects[0][49], 1);
        EXPECT_EQ(store.nodes.count(60), 0u) << "so that it is asked for when named again";
        EXPECT_EQ(store.nodes.at(1).state, NodeState::Held);
    }
    const std::vector<std::uint32_t> first = RequestedIds(server->Requests()[1]);
    EXPECT_EQ(first.size(), kNodesPerRequest);
    // Node 60 was in the batch, so its record was dropped on arrival and not merely never asked
    // for.
    EXPECT_EQ(std::count(first.begin(), first.end(), 60u), 1);
    // Takes the record of node 1, without which the next step would sleep. The camera can be read
    // without the lock because the step has ended.
    IngestObjects(store, store.networkCamera, PlainObject);

    // Far away now: the wanted nodes left behind are forgotten, not sent.
    {
        MutexLock lock(store.sceneMutex);
        store.networkCamera.target = {5000.0f, 0.0f, 0.0f};
    }
    const int before = NodesTotal();
    StreamStep(link, store);
    EXPECT_EQ(server->Requests().size(), 3u) << "a node list, and nothing to ask objects for";
    // The two nodes that missed the first batch; those already held stay in the store however far
    // away they are.
    EXPECT_EQ(NodesTotal(), before - 2);
}

TEST_F(StreamFixture, NodesWhoseObjectsWereLostWithTheLinkAreAskedForAgain) {
    Start({{Action::Reply, NodeList({1, 2})},
           {Action::Close, {}},
           {Action::Reply, ObjectList({TownObject(10, 1), TownObject(11, 2)})}});
    // Covers the lost link and the reconnect, whose lines are not what this test checks.
    testing::internal::CaptureStdout();
    StreamStep(link, store);
    EXPECT_FALSE(link.IsConnected());
    {
        MutexLock lock(store.sceneMutex);
        EXPECT_EQ(store.batchNodes, kNodesPerRequest / 2) << "a lost batch halves the next";
        // Back to wanted, not still on request: a node left in that state would never get its
        // objects.
        EXPECT_EQ(store.nodes.at(1).state, NodeState::Wanted);
        EXPECT_EQ(store.nodes.at(2).state, NodeState::Wanted);
    }
    ASSERT_TRUE(link.Reconnect("127.0.0.1", server->Port()));
    testing::internal::GetCapturedStdout();
    StreamStep(link, store);
    const std::vector<Bytes> requests = server->Requests();
    // The third request is already the one for objects: nodes left as wanted need no new node list
    // after the reconnect.
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_EQ(RequestedIds(requests[2]), (std::vector<std::uint32_t>{1, 2}));
    EXPECT_EQ(NodesTotal(), 2);
    MutexLock lock(store.sceneMutex);
    EXPECT_EQ(store.pendingObjects.size(), 2u);
}

// A slow link that keeps delivering fills the radius; its replies take many
// times the silence deadline in all, and the link is never given up.
TEST_F(StreamFixture, AThrottledLinkHoldsTheRadiusWithoutALoss) {
    std::vector<Bytes> objects;
    // Ids 100 to 129, spread in turn over nodes 1, 2 and 3, ten objects each.
    for (std::int32_t id = 0; id < 30; ++id) objects.push_back(TownObject(100 + id, 1 + id % 3));
    // About 4 KB/s: the 2,900 bytes of objects take some 0.7 s against 0.3 s of silence.
    ScriptStep nodes{Action::Drip, NodeList({1, 2, 3})};
    // The list is 15 + 3 * 36 = 123 bytes, so it arrives in seven pieces.
    nodes.dripBytes = 20;
    ScriptStep records{Action::Drip, ObjectList(objects)};
    records.dripBytes = 200;
    Start({nodes, records});
    testing::internal::CaptureStdout();
    StreamStep(link, store);
    IngestObjects(store, CCamera{}, PlainObject);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "") << "no loss";
    EXPECT_TRUE(link.IsConnected());
    MutexLock lock(store.sceneMutex);
    EXPECT_EQ(store.objectsTotal, 30);
    for (std::int32_t id : {1, 2, 3}) EXPECT_EQ(store.nodes.at(id).state, NodeState::Held) << id;
}

// A node a full store refused is asked for again only once the camera has
// moved on from where it was refused, not over and over while it stands.
TEST_F(StreamFixture, ARefusedNodeIsAskedForAgainOnceTheCameraMovedOn) {
    Start({{Action::Reply, NodeList({1})},
           {Action::Reply, NodeList({1})},
           {Action::Reply, ObjectList({TownObject(10, 1)})}});
    {
        MutexLock lock(store.sceneMutex);
        // Sets up by hand what a refusal leaves behind: a known node with the state Refused and
        // the place where the camera stood, here the origin.
        CSceneNode& node = store.nodes[1];
        node.id = 1;
        node.center = {10, 0, 0};
        node.aabbHalf = {5, 5, 5};
        node.announced = true;
        node.state = NodeState::Refused;
        node.refusedAt = {0, 0, 0};
        store.nodesTotal = 1;
        store.nodesAsked = true;
        // Right at the centre of the node but 10 units from where it was refused: being near the
        // node does not count, only the way from refusedAt does.
        store.networkCamera.target = {10, 0, 0};
    }
    StreamStep(link, store);
    EXPECT_EQ(server->Requests().size(), 1u) << "a node list, no objects asked for";
    {
        MutexLock lock(store.sceneMutex);
        // 30 units from the refusal is far enough, although the camera is now farther from the
        // node than before.
        store.networkCamera.target = {30, 0, 0};
    }
    StreamStep(link, store);
    const std::vector<Bytes> requests = server->Requests();
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_EQ(RequestedIds(requests[2]), (std::vector<std::uint32_t>{1}));
}

}  // namespace
