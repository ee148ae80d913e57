#include <gtest/gtest.h>

#include <future>

#include "fake_server.h"
#include "stream_step.h"

namespace {

using Action = ScriptStep::Action;
using namespace std::chrono_literals;

CSceneObject MakeObject(const std::string&) { return CSceneObject{}; }

struct StreamFixture : ::testing::Test {
    void Start(std::vector<ScriptStep> script) {
        server = std::make_unique<FakeServer>(std::move(script));
        link.replyTimeout = 300ms;
        testing::internal::CaptureStdout();
        ASSERT_TRUE(link.Connect("127.0.0.1", server->Port()));
        testing::internal::GetCapturedStdout();
    }
    int NodesTotal() {
        std::lock_guard lock(store.sceneMutex);
        return store.nodesTotal;
    }
    std::unique_ptr<FakeServer> server;
    ServerLink link;
    CSceneStore store;
};

Bytes NodeObjectsRequest(const std::vector<std::uint32_t>& ids) {
    Bytes payload;
    PutU32(payload, std::uint32_t(ids.size()));
    for (std::uint32_t id : ids) PutU32(payload, id);
    return Message(4, payload);
}

TEST_F(StreamFixture, NewNodesOnlyAreAskedForAndNothingGoesOutWhileRecordsWait) {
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
        std::lock_guard lock(store.sceneMutex);
        ASSERT_EQ(store.pendingObjects.size(), 3u);
        EXPECT_EQ(store.pendingObjects[0][0], 10);
        EXPECT_EQ(store.pendingObjects[2][0], 12);
    }

    // Records are pending: the step sleeps until they are taken and sends nothing.
    auto waiting = std::async(std::launch::async, [&] { StreamStep(link, store); });
    EXPECT_EQ(waiting.wait_for(200ms), std::future_status::timeout);
    IngestObjects(store, CCamera{}, MakeObject);
    ASSERT_EQ(waiting.wait_for(10s), std::future_status::ready);
    EXPECT_EQ(server->Requests().size(), 2u);

    StreamStep(link, store);
    EXPECT_EQ(NodesTotal(), 4);
    requests = server->Requests();
    ASSERT_EQ(requests.size(), 4u);
    EXPECT_EQ(requests[3], NodeObjectsRequest({4}));
    {
        std::lock_guard lock(store.sceneMutex);
        EXPECT_FLOAT_EQ(store.nodes.at(2).aabbHalf.x, 5.0f) << "a known node keeps its first box";
        EXPECT_FLOAT_EQ(store.nodes.at(4).aabbHalf.x, 10.0f);
        EXPECT_FLOAT_EQ(store.nodes.at(4).center.x, 40.0f);
    }
    IngestObjects(store, CCamera{}, MakeObject);

    // No new node: the next exchange is the next Nodes request, not NodeObjects.
    StreamStep(link, store);
    EXPECT_EQ(server->Requests().size(), 5u);
    EXPECT_EQ(NodesTotal(), 4);
    EXPECT_TRUE(link.IsConnected());
}

TEST_F(StreamFixture, SilentServerEndsStreamingAfterTheTimeOut) {
    Start({{Action::Reply, NodeList({1})}, {Action::Silent, {}}});
    testing::internal::CaptureStdout();
    auto streaming = std::async(std::launch::async, [&] { RunStreaming(link, store); });
    ASSERT_EQ(streaming.wait_for(10s), std::future_status::ready);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Server connection lost (no reply in time); streaming stopped\n");
    EXPECT_FALSE(link.IsConnected());
    EXPECT_EQ(NodesTotal(), 1);
    std::lock_guard lock(store.sceneMutex);
    EXPECT_TRUE(store.pendingObjects.empty());
}

TEST_F(StreamFixture, StopWakesAStepThatWaitsForIngestion) {
    Start({{Action::Reply, NodeList({1})}, {Action::Reply, ObjectList({TownObject(1, 1)})}});
    StreamStep(link, store);
    auto streaming = std::async(std::launch::async, [&] { RunStreaming(link, store); });
    EXPECT_EQ(streaming.wait_for(100ms), std::future_status::timeout);
    StopStreaming(store);
    EXPECT_EQ(streaming.wait_for(10s), std::future_status::ready);
    EXPECT_EQ(server->Requests().size(), 2u);
}

TEST(StreamOffline, NoConnectionMeansNoNodes) {
    ServerLink link;
    CSceneStore store;
    StreamStep(link, store);
    RunStreaming(link, store);
    EXPECT_EQ(store.nodesTotal, 0);
    EXPECT_TRUE(store.nodes.empty());
}

}  // namespace
