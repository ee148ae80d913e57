// DownloadTown against a scripted server on the other end of a socket pair:
// what a lying or slow server says is checked, and the error tells what
// really happened.
#include "town_download.h"

#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "message_codec.h"
#include "payloads.h"

namespace {

using wire::MessageType;
using Bytes = std::vector<uint8_t>;

// One step of the script: wait delayMs, then send the bytes.
struct Reply {
    Bytes bytes;  // empty: close instead
    int delayMs = 0;
};

Bytes Frame(MessageType type, const Bytes& payload) { return wire::MessageCodec::Instance().Frame(type, payload); }

Bytes Greeting() {
    const auto text = wire::EncodeGreeting("Hello");
    return Frame(MessageType::Greeting, {text.begin(), text.end()});
}

// One node, id 1, announcing `objects`.
Bytes OneNode(uint32_t objects) {
    Bytes payload = {1, 0, 0, 0};
    Bytes node(36, 0);
    node[0] = 1;
    // Spreads the count over bytes 28 to 31, lowest first: 3 gives 3, 0, 0, 0.
    for (int i = 0; i < 4; ++i) node[28 + i] = uint8_t(objects >> (8 * i));
    payload.insert(payload.end(), node.begin(), node.end());
    return Frame(MessageType::Nodes, payload);
}

// Ids run from 1 to count, and every object claims the same node, which need not be one the node
// list named.
Bytes Objects(int count, uint32_t node) {
    std::vector<wire::ObjectRecord> records(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        records[size_t(i)].id = uint32_t(i + 1);
        records[size_t(i)].SetModelName("house");
        records[size_t(i)].nodeId = node;
    }
    return Frame(MessageType::NodeObjects, wire::EncodeObjectList(records));
}

// A header that announces far more than follows.
Bytes Announcing(MessageType type, uint32_t length) {
    // Frames an empty payload, then overwrites the four length bytes at offset 6, lowest first. No
    // payload follows, so a client that trusted the length would wait for bytes that never come.
    Bytes header = Frame(type, {});
    for (int i = 0; i < 4; ++i) header[6 + i] = uint8_t(length >> (8 * i));
    return header;
}

// Reads each request and answers with the next reply; ends with the script.
struct ScriptedPeer {
    explicit ScriptedPeer(std::vector<Reply> replies) {
        int fds[2];
        EXPECT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
        client = WireClient(fds[0]);
        // Set before the thread starts, because the thread reads it through this.
        peer = fds[1];
        thread = std::thread([this, replies = std::move(replies)] {
            WireClient reader(peer);
            for (const Reply& reply : replies) {
                // Each reply waits for a request, so the script stays in step with the client; a
                // client that stops asking early leaves the rest unsent.
                if (!reader.ReadMessage(10000)) return;
                if (reply.bytes.empty()) return;
                std::this_thread::sleep_for(std::chrono::milliseconds(reply.delayMs));
                if (!reader.Send(reply.bytes)) return;
            }
            reader.NothingArrives(10000);  // holds the line open until the client goes
        });
    }
    ~ScriptedPeer() {
        // Closed before the join: the thread may be waiting in NothingArrives, and without the
        // close the join could take up to 10 seconds.
        client.Close();
        thread.join();
    }
    WireClient client;
    int peer = -1;
    std::thread thread;
};

// The limits follow from what was announced. A reply length counts 1 byte, the 4-byte count and
// the records: three objects of 96 bytes give 1 + 4 + 288 = 293, while five would take 485. For
// node lists, 37748741 is 1 + 4 + 1048576 records of 36 bytes, far below the 252000005 that seven
// million nodes announce.
TEST(TownDownload, AServerIsHeldToItsOwnWordAndTheErrorSaysWhatHappened) {
    const struct {
        const char* what;
        std::vector<Reply> replies;
        // The cases with 0 expect other errors than the deadline's, so 0 has to mean no deadline.
        // In the last case each delay of 150 ms is within 250 ms, but two of them make 300, so
        // only a limit over the whole download catches it.
        int deadlineMs;
        std::string error;
    } cases[] = {
        {"objects beyond those announced are not read",
         {{Greeting()}, {OneNode(3)}, {Objects(5, 1)}},
         0,
         "a reply longer than the 293 bytes its request can take"},
        {"fewer objects than announced", {{Greeting()}, {OneNode(3)}, {Objects(2, 1)}}, 0,
         "fewer objects for node 1 than the 3 its node record announced"},
        {"objects of a node not asked for", {{Greeting()}, {OneNode(3)}, {Objects(3, 9)}}, 0,
         "object 1 of node 9, which was not asked for"},
        {"seven million nodes are refused before their bytes",
         {{Greeting()}, {Announcing(MessageType::Nodes, 1 + 4 + 7000000u * 36)}},
         0,
         "a reply longer than the 37748741 bytes its request can take"},
        {"closed: said as such", {{Greeting()}, {}}, 0, "the server closed the connection before its reply was whole"},
        {"late replies run into the whole deadline",
         {{Greeting(), 150}, {OneNode(3), 150}, {Objects(3, 1), 150}},
         250,
         "the export was not done within its deadline of 250 ms (--deadline)"},
    };
    for (const auto& c : cases) {
        // A new peer for each case, since a refused download leaves its connection in the middle
        // of the script.
        ScriptedPeer server(c.replies);
        std::string error;
        EXPECT_FALSE(DownloadTown(server.client, std::nullopt, nullptr, error, 30000, c.deadlineMs)) << c.what;
        // Compared in full, so that the numbers in the message are tested along with the kind of
        // failure.
        EXPECT_EQ(error, c.error) << c.what;
    }
}

// The counterpart to the refusals: the same script with three objects for node 1, as announced,
// has to pass, which shows that the checks do not refuse good replies.
TEST(TownDownload, AnHonestServerIsFetchedWhole) {
    ScriptedPeer server({{Greeting()}, {OneNode(3)}, {Objects(3, 1)}});
    std::string error;
    const auto town = DownloadTown(server.client, std::nullopt, nullptr, error, 30000, 5000);
    ASSERT_TRUE(town) << error;
    EXPECT_EQ(town->objects.size(), 3u);
    EXPECT_EQ(town->greeting, "Hello");
}

}  // namespace
