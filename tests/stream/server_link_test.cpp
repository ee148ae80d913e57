/*
 * Pins down the bytes a ServerLink sends, the records it reads back and the ways in which it gives
 * a connection up. Most exchanges run against a scripted FakeServer: Start connects the link, a
 * request method sends one message and waits for the reply, and the recorded requests are compared
 * byte by byte. A broken exchange is seen in three places: an empty result, a link that is down
 * and one printed line with the reason. The deadlines for connecting and sending need a peer that
 * never reads, which DeafListener provides with plain sockets.
 */
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <thread>

#include "fake_server.h"
#include "scripted_link.h"
#include "server_link.h"
#include "../support/server_port.h"

namespace {

using Action = ScriptStep::Action;

using LinkFixture = ScriptedLink;

TEST_F(LinkFixture, ConnectPrintsItsLinesAndTheGreetingRequestIsElevenBytes) {
    Start({{Action::Reply, GreetingReply()}});
    EXPECT_EQ(connectLog, "\nInitialising Winsock...OK\nSocket created.\nConnection is established.\n");
    EXPECT_EQ(link.RequestGreeting(), "Welcome to the Voln Server v0.6.7 (May  4 2018)");
    // The six leading bytes are the same in all requests checked here. Then comes a little-endian
    // length of four bytes, which counts the type byte and the payload, here 1, and then the type,
    // here 0.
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
    // NodeList puts a node at x = 10 times its id, so node 9 stands at 90.
    EXPECT_FLOAT_EQ(nodes[1].centre[0], 90.0f);
    EXPECT_FLOAT_EQ(nodes[1].halfExtents[2], 5.0f);
    // Length 17 is the type byte plus four floats of 4 bytes; the floats are appended below in the
    // order x, y, z, radius.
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
    // Length 13 is the type byte, a count of 4 bytes and two ids of 4 bytes; with the 10 bytes
    // before the type that makes 23.
    const Bytes expected = {0, 0, 1, 0, 1, 0, 13, 0, 0, 0, 4, 2, 0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0};
    EXPECT_EQ(server->Requests().at(0), expected);
}

TEST_F(LinkFixture, EmptyLists) {
    Start({{Action::Reply, NodeList({})}, {Action::Reply, ObjectList({})}});
    EXPECT_TRUE(link.RequestNodes(0, 0, 0, 600).empty());
    // Returns before sending, so the second scripted reply is still there for the request for node
    // 3 below. An empty reply to that one is a valid answer and leaves the link up.
    EXPECT_TRUE(link.RequestNodeObjects({}).empty()) << "no request with zero ids";
    EXPECT_EQ(server->Requests().size(), 1u);
    EXPECT_TRUE(link.RequestNodeObjects({3}).empty());
    EXPECT_TRUE(link.IsConnected());
}

// Every way a server can break the exchange ends the link with one line.
struct BrokenReply {
    // Becomes the last part of the test's name, so it may hold letters and digits but no spaces.
    const char* name;
    ScriptStep step;
    // The text expected between the parentheses of the printed line.
    const char* reason;
};

// Found by googletest through the namespace of BrokenReply, so it has to stay in the same one;
// without it a failure would show the parameter as raw bytes.
void PrintTo(const BrokenReply& reply, std::ostream* out) { *out << reply.name; }

class BrokenServer : public LinkFixture, public ::testing::WithParamInterface<BrokenReply> {};

TEST_P(BrokenServer, EndsTheLinkWithOneLine) {
    Start({GetParam().step});
    // Start has closed its own capture by now, so this one holds just what the failing request
    // prints.
    testing::internal::CaptureStdout();
    EXPECT_TRUE(link.RequestNodes(0, 0, 0, 600).empty());
    const std::string log = testing::internal::GetCapturedStdout();
    EXPECT_FALSE(link.IsConnected());
    EXPECT_EQ(log, std::string("Server connection lost (") + GetParam().reason + "); streaming stopped\n");
    // Nothing more goes out once the link is down.
    EXPECT_TRUE(link.RequestNodeObjects({1}).empty());
    EXPECT_EQ(server->Requests().size(), 1u);
}

// Announces 4,294,967,295 records and sends none. At 36 bytes each that would be some 154 GB, so
// the link has to refuse the count itself instead of making room or waiting for the records.
Bytes HugeCount() {
    Bytes payload;
    PutU32(payload, 0xFFFFFFFFu);
    return Message(3, payload);
}

// Two records make 15 + 72 = 87 bytes, of which 77 are sent while the count still says 2. The link
// waits for the other 10 until the silence deadline, which is why the expected reason is the same
// as for a silent server.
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

// The deadline is on silence: a reply whose bytes keep coming is read whole,
// however long it takes in all.
TEST_F(LinkFixture, AThrottledReplyIsReadWholeWhileItsBytesKeepComing) {
    std::vector<std::int32_t> ids;
    for (int id = 1; id <= 40; ++id) ids.push_back(id);
    // 1,455 bytes, 60 every 50 ms: over a second in all, against 0.3 s of silence.
    ScriptStep drip{Action::Drip, NodeList(ids)};
    // 1,455 bytes in pieces of 60 are 25 pieces with 24 pauses of 50 ms, 1.2 s in all. A deadline
    // on the whole reply would fail here, while each pause is far below the 300 ms set by Start.
    drip.dripBytes = 60;
    Start({drip});
    EXPECT_EQ(link.RequestNodes(0, 0, 0, 600).size(), 40u);
    EXPECT_TRUE(link.IsConnected());
}

// A window thread that stood still past the deadline finds the reply in the
// socket: it is read, not declared late.
TEST_F(LinkFixture, AStallOfTheViewerPastTheDeadlineReadsTheReplyAlreadyThere) {
    Start({{Action::Reply, ObjectList({TownObject(7, 0)}), std::chrono::milliseconds(100)}});
    // A wait of zero makes the call return at once; the reply is held back for 100 ms, so there is
    // no result yet.
    EXPECT_FALSE(link.ContinueWholeScene(std::chrono::milliseconds(0)));  // sends the request
    std::this_thread::sleep_for(std::chrono::milliseconds(900));          // three deadlines
    const auto records = link.ContinueWholeScene(std::chrono::milliseconds(0));
    ASSERT_TRUE(records);
    EXPECT_EQ(records->size(), 1u);
    EXPECT_TRUE(link.IsConnected());
}

// A listener that is never accepted from: its connections are completed by
// the kernel and read by nobody.
struct DeafListener {
    explicit DeafListener(int backlog) {
        fd = ::socket(AF_INET, SOCK_STREAM, 0);
        // Keeps the kernel from taking in much unread data. It is set before listen, because
        // accepted connections inherit the buffer size from the listener.
        const int small = 4096;
        ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
        // The port stays zero, which lets the kernel choose a free one; getsockname reads it back
        // below.
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
        ::listen(fd, backlog);
        socklen_t size = sizeof address;
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size);
        port = ntohs(address.sin_port);
    }
    ~DeafListener() {
        for (int filler : fillers) ::close(filler);
        ::close(fd);
    }
    // Fills the accept queue, so that the next connect is never answered.
    void Fill(int count) {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(std::uint16_t(port));
        for (int i = 0; i < count; ++i) {
            // Non-blocking, because a connect to a full queue would otherwise hold up the test
            // itself. Linux queues one connection more than the backlog, so with a backlog of 0
            // the first filler takes the only place and the second finds it full.
            fillers.push_back(::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0));
            ::connect(fillers.back(), reinterpret_cast<sockaddr*>(&address), sizeof address);
        }
        // Their handshakes finish on the loopback in well under this.
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    int fd = -1;
    int port = 0;
    std::vector<int> fillers;
};

TEST(ServerLinkDeadlines, ASendThatMakesNoProgressLosesTheLink) {
    // With room in the queue the connect succeeds although nobody accepts, so the failure can only
    // come from sending.
    DeafListener peer(4);
    ServerLink link;
    link.sendTimeout = std::chrono::milliseconds(300);
    testing::internal::CaptureStdout();
    ASSERT_TRUE(link.Connect("127.0.0.1", peer.port));
    // 16 MB of ids: far more than both sides' buffers take.
    const std::vector<std::int32_t> ids(4 << 20, 1);
    EXPECT_TRUE(link.RequestNodeObjects(ids).empty());
    const std::string log = testing::internal::GetCapturedStdout();
    EXPECT_FALSE(link.IsConnected());
    EXPECT_EQ(link.LostReason(), "no progress sending for 0.3 s");
    EXPECT_NE(log.find("Server connection lost (no progress sending for 0.3 s); streaming stopped\n"),
              std::string::npos)
        << log;
}

TEST(ServerLinkDeadlines, AConnectThatIsNeverAnsweredGivesUpWithItsLine) {
    DeafListener peer(0);
    peer.Fill(2);
    ServerLink link;
    link.connectTimeout = std::chrono::milliseconds(300);
    testing::internal::CaptureStdout();
    EXPECT_FALSE(link.Connect("127.0.0.1", peer.port));
    // 110 is ETIMEDOUT on Linux: the link reports its own deadline with the code of a connect that
    // timed out.
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "\nInitialising Winsock...OK\nSocket created.\nConnection failed : 110\n");
    EXPECT_EQ(link.LostReason(), "no answer to connect within 0.3 s");
    EXPECT_FALSE(link.Reconnect("127.0.0.1", peer.port)) << "a reconnect has the same deadline";
    EXPECT_EQ(link.LostReason(), "no answer to connect within 0.3 s");
}

// No request is sent, so the scripted greeting stays unused; the test is about the name alone.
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
    // The capture spans all three calls: requests without a link print no loss line. 111 is
    // ECONNREFUSED on Linux.
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "\nInitialising Winsock...OK\nSocket created.\nConnection failed : 111\n");
    EXPECT_EQ(link.LostReason(), "Connection refused") << "refused at once, no deadline waited for";
}

}  // namespace
