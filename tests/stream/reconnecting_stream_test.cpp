#include <gtest/gtest.h>

#include <future>

#include "fake_server.h"
#include "reconnecting_stream.h"

namespace {

using Action = ScriptStep::Action;
using namespace std::chrono_literals;

TEST(ReconnectingStream, ALostServerIsGreetedAgainAndStreamingGoesOnIntoTheSameStore) {
    FakeServer server({{Action::Reply, NodeList({1, 2})},
                       {Action::Reply, ObjectList({TownObject(10, 1)})},
                       {Action::Reply, NodeList({1, 2, 3})},
                       {Action::Close, {}},
                       {Action::Reply, GreetingReply()},
                       {Action::Reply, NodeList({1, 2, 3})},
                       {Action::Reply, ObjectList({TownObject(30, 3)})}});
    ServerLink link;
    link.replyTimeout = 2s;
    CSceneStore store;
    testing::internal::CaptureStdout();
    ASSERT_TRUE(link.Connect("127.0.0.1", server.Port()));
    ReconnectingStream stream(link, store, "127.0.0.1", server.Port(), true);
    testing::internal::GetCapturedStdout();

    testing::internal::CaptureStdout();
    EXPECT_TRUE(stream.Step());
    IngestObjects(store, CCamera{}, [](const std::string&) { return CSceneObject{}; });
    EXPECT_TRUE(stream.Step());  // node 3's objects are on their way when the server goes
    EXPECT_FALSE(link.IsConnected());
    EXPECT_TRUE(stream.Step());  // waits, reconnects, greets
    EXPECT_TRUE(link.IsConnected());
    EXPECT_TRUE(stream.Step());
    const std::string port = std::to_string(server.Port());
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "Server connection lost (closed by the server)\n"
              "Reconnecting to 127.0.0.1:" +
                  port +
                  " (every 0.5 s doubling to 8 s)\n"
                  "Connected to the server again\n"
                  "Welcome to the Voln Server v0.6.7 (May  4 2018)\n");
    EXPECT_EQ(server.Connections(), 2);
    const std::vector<Bytes> requests = server.Requests();
    ASSERT_EQ(requests.size(), 7u);
    EXPECT_EQ(requests[4][10], 0) << "the greeting comes first on the new connection";
    EXPECT_EQ(requests[6][10], 4);
    EXPECT_EQ(GetU32(requests[6], 11), 1u) << "only node 3, the one whose objects were lost";
    EXPECT_EQ(GetU32(requests[6], 15), 3u);
    std::lock_guard lock(store.sceneMutex);
    EXPECT_EQ(store.nodesTotal, 3);
    EXPECT_EQ(store.nodes.at(1).objects.size(), 1u) << "the store is kept";
    EXPECT_EQ(store.pendingObjects.size(), 1u);
}

TEST(ReconnectingStream, StoppingEndsTheWaitForTheNextAttempt) {
    ServerLink link;
    CSceneStore store;
    testing::internal::CaptureStdout();
    // Nobody listens on port 1.
    ReconnectingStream stream(link, store, "127.0.0.1", 1, link.Connect("127.0.0.1", 1));
    auto step = std::async(std::launch::async, [&] {
        while (stream.Step()) {
        }
    });
    EXPECT_EQ(step.wait_for(1200ms), std::future_status::timeout);
    StopStreaming(store);
    EXPECT_EQ(step.wait_for(10s), std::future_status::ready);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("Reconnecting to 127.0.0.1:1 "), std::string::npos) << out;
    EXPECT_EQ(out.find("Connected to the server again"), std::string::npos) << out;
}

}  // namespace
