#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "fake_server.h"
#include "server_link.h"
#include "../support/server_port.h"

namespace {

using Action = ScriptStep::Action;

struct LinkFixture : ::testing::Test {
    void Start(std::vector<ScriptStep> script) {
        server = std::make_unique<FakeServer>(std::move(script));
        link.replyTimeout = std::chrono::milliseconds(300);
        testing::internal::CaptureStdout();
        ASSERT_TRUE(link.Connect("127.0.0.1", server->Port()));
        connectLog = testing::internal::GetCapturedStdout();
    }
    std::unique_ptr<FakeServer> server;
    ServerLink link;
    std::string connectLog;
};

TEST_F(LinkFixture, ConnectPrintsItsLinesAndTheGreetingRequestIsElevenBytes) {
    Start({{Action::Reply, GreetingReply()}});
    EXPECT_EQ(connectLog, "\nInitialising Winsock...OK\nSocket created.\nConnection is established.\n");
    EXPECT_EQ(link.RequestGreeting(), "Welcome to the Voln Server v0.6.7 (May  4 2018)");
    const Bytes expected = {0, 0, 1, 0, 1, 0, 1, 0, 0, 0, 0};
    ASSERT_EQ(server->Requests().size(), 1u);
    EXPECT_EQ(server->Requests()[0], expected);
}

TEST_F(LinkFixture, NodesRequestCarriesPointAndRadius) {
    Start({{Action::Reply, NodeList({7, 9})}});
    const std::vector<wire::NodeRecord> nodes = link.RequestNodes(1.5f, -2.0f, 3.25f, 600.0f);
    ASSERT_EQ(nodes.size(), 2u);
    EXPECT_EQ(nodes[0].id, 7u);
    EXPECT_EQ(nodes[1].id, 9u);
    EXPECT_FLOAT_EQ(nodes[1].centre[0], 90.0f);
    EXPECT_FLOAT_EQ(nodes[1].halfExtents[2], 5.0f);
    Bytes expected = {0, 0, 1, 0, 1, 0, 17, 0, 0, 0, 3};
    for (float v : {1.5f, -2.0f, 3.25f, 600.0f}) PutF32(expected, v);
    EXPECT_EQ(server->Requests().at(0), expected);
}

TEST_F(LinkFixture, NodeObjectsRequestWithTwoIdsIsTwentyThreeBytes) {
    Start({{Action::Reply, ObjectList({TownObject(5, 1), TownObject(6, 2)})}});
    const std::vector<ObjectRecordBytes> objects = link.RequestNodeObjects({1, 2});
    ASSERT_EQ(objects.size(), 2u);
    EXPECT_EQ(objects[1][0], 6);
    const Bytes record = TownObject(6, 2);
    EXPECT_TRUE(std::equal(record.begin(), record.end(), objects[1].begin()));
    const Bytes expected = {0, 0, 1, 0, 1, 0, 13, 0, 0, 0, 4, 2, 0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0};
    EXPECT_EQ(server->Requests().at(0), expected);
}

TEST_F(LinkFixture, EmptyLists) {
    Start({{Action::Reply, NodeList({})}, {Action::Reply, ObjectList({})}});
    EXPECT_TRUE(link.RequestNodes(0, 0, 0, 600).empty());
    EXPECT_TRUE(link.RequestNodeObjects({}).empty()) << "no request with zero ids";
    EXPECT_EQ(server->Requests().size(), 1u);
    EXPECT_TRUE(link.RequestNodeObjects({3}).empty());
    EXPECT_TRUE(link.IsConnected());
}

// Every way a server can break the exchange ends the link with one line.
struct BrokenReply {
    const char* name;
    ScriptStep step;
    const char* reason;
};

void PrintTo(const BrokenReply& reply, std::ostream* out) { *out << reply.name; }

class BrokenServer : public LinkFixture, public ::testing::WithParamInterface<BrokenReply> {};

TEST_P(BrokenServer, EndsTheLinkWithOneLine) {
    Start({GetParam().step});
    testing::internal::CaptureStdout();
    EXPECT_TRUE(link.RequestNodes(0, 0, 0, 600).empty());
    const std::string log = testing::internal::GetCapturedStdout();
    EXPECT_FALSE(link.IsConnected());
    EXPECT_EQ(log, std::string("Server connection lost (") + GetParam().reason + "); streaming stopped\n");
    // Nothing more goes out once the link is down.
    EXPECT_TRUE(link.RequestNodeObjects({1}).empty());
    EXPECT_EQ(server->Requests().size(), 1u);
}

Bytes HugeCount() {
    Bytes payload;
    PutU32(payload, 0xFFFFFFFFu);
    return Message(3, payload);
}

Bytes TruncatedList() {
    Bytes list = NodeList({1, 2});
    list.resize(list.size() - 10);
    return list;
}

INSTANTIATE_TEST_SUITE_P(Replies, BrokenServer,
                         ::testing::Values(BrokenReply{"Silent", {Action::Silent, {}}, "no reply in time"},
                                           BrokenReply{"Closed", {Action::Close, {}}, "closed by the server"},
                                           BrokenReply{"HugeCount", {Action::Reply, HugeCount()}, "reply too large"},
                                           BrokenReply{
                                               "Truncated", {Action::Reply, TruncatedList()}, "no reply in time"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(LinkFixture, OversizedGreetingEndsTheLink) {
    Start({{Action::Reply, GreetingReply(129)}});
    testing::internal::CaptureStdout();
    EXPECT_EQ(link.RequestGreeting(), "");
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "Server connection lost (greeting too long); streaming stopped\n");
    EXPECT_FALSE(link.IsConnected());
}

TEST(ServerLinkOffline, HostNameIsResolved) {
    FakeServer server({{ScriptStep::Action::Reply, GreetingReply()}});
    ServerLink link;
    testing::internal::CaptureStdout();
    EXPECT_TRUE(link.Connect("localhost", server.Port()));
    testing::internal::GetCapturedStdout();
}

TEST(ServerLinkOffline, NoServerMeansNoConnectionAndNoRequests) {
    ServerLink link;
    testing::internal::CaptureStdout();
    EXPECT_FALSE(link.Connect("127.0.0.1", testing_support::FreeLoopbackPort()));
    EXPECT_EQ(link.RequestGreeting(), "Connection is not established");
    EXPECT_TRUE(link.RequestNodes(0, 0, 0, 600).empty());
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "\nInitialising Winsock...OK\nSocket created.\nConnection failed : 111\n");
}

}  // namespace
