/*
 * Tests the client's reading of server replies at two levels. The first tests frame payloads with
 * the real codec and check that the readers decode good messages and refuse damaged ones with a
 * reason. The later ones skip the bytes and give decoded nodes and objects to the checks that
 * compare a server's statements with each other.
 */
#include "reply_readers.h"

#include <gtest/gtest.h>

#include "message_codec.h"
#include "payloads.h"

namespace {

using wire::MessageType;

// Wraps the payload in a correct header, so a refusal in a test comes from what the test itself
// damaged.
std::vector<uint8_t> Message(MessageType type, const std::vector<uint8_t>& payload) {
    return wire::MessageCodec::Instance().Frame(type, payload);
}

wire::ObjectRecord Record(uint32_t id, const char* model) {
    wire::ObjectRecord r;
    r.id = id;
    r.type = 2;
    r.position = {1.5f, 2.0f, -3.0f};
    r.turn = 90;
    r.SetModelName(model);
    r.halfExtents = {1, 2, 3};
    r.nodeId = 7;
    return r;
}

TEST(ReplyReaders, ObjectsAndNodesReadBack) {
    const std::vector<wire::ObjectRecord> records = {Record(1, "house"), Record(2, "tree")};
    std::string error;
    const auto objects = ReadObjectsReply(Message(MessageType::NodeObjects, wire::EncodeObjectList(records)), error);
    ASSERT_TRUE(objects) << error;
    ASSERT_EQ(objects->size(), 2u);
    EXPECT_EQ((*objects)[1].ModelName(), "tree");
    EXPECT_EQ((*objects)[0].nodeId, 7u);

    // Bytes 28-31 of a node record carry its object count.
    std::vector<uint8_t> nodes = {1, 0, 0, 0};
    // A node record is 36 bytes. The count before it and its own fields are little-endian, so
    // setting the lowest byte alone gives id 9 and 42 objects.
    std::vector<uint8_t> node(36, 0);
    node[0] = 9;
    node[28] = 42;
    nodes.insert(nodes.end(), node.begin(), node.end());
    const auto served = ReadNodesReply(Message(MessageType::Nodes, nodes), error);
    ASSERT_TRUE(served) << error;
    ASSERT_EQ(served->size(), 1u);
    EXPECT_EQ((*served)[0].id, 9u);
    EXPECT_EQ((*served)[0].objectCount, 42u);
}

TEST(ReplyReaders, MalformedRepliesAreRefused) {
    const std::vector<uint8_t> twoRecords = wire::EncodeObjectList(std::vector{Record(1, "a"), Record(2, "b")});
    std::vector<uint8_t> badCheck = twoRecords;
    // Skips the 4-byte count and the first 96-byte record to reach byte 10 of the second. The
    // first record stays good, so a reader that checked only that one would wrongly accept the
    // reply. The XOR changes the byte whatever it held.
    badCheck[4 + 96 + 10] ^= 0x40;
    std::vector<uint8_t> countTooHigh = twoRecords;
    // The low byte of the count. With 3 the reader is promised a record that does not follow; with
    // 1 below, 96 bytes are left over.
    countTooHigh[0] = 3;
    std::vector<uint8_t> countTooLow = twoRecords;
    countTooLow[0] = 1;
    std::vector<uint8_t> cut = Message(MessageType::NodeObjects, twoRecords);
    // Cut after framing, so the header still announces the full length.
    cut.resize(cut.size() - 5);
    struct Case {
        const char* what;
        std::vector<uint8_t> message;
    };
    // Each message has one defect. The one of the wrong type, for instance, carries a payload that
    // would be accepted under NodeObjects.
    const Case cases[] = {
        {"empty", {}},
        {"header only, cut", {0, 0, 1, 0}},
        {"message cut short", cut},
        {"wrong type", Message(MessageType::Area, twoRecords)},
        {"count above the records", Message(MessageType::NodeObjects, countTooHigh)},
        {"count below the records", Message(MessageType::NodeObjects, countTooLow)},
        {"a check byte wrong", Message(MessageType::NodeObjects, badCheck)},
        {"no count", Message(MessageType::NodeObjects, {1, 0})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Fresh for each case, so a text left by the case before cannot pass for this one's
        // reason.
        std::string error;
        EXPECT_FALSE(ReadObjectsReply(c.message, error));
        EXPECT_FALSE(error.empty());
    }
}

TEST(ReplyReaders, GreetingMustBeWhole) {
    std::string error;
    const auto text = wire::EncodeGreeting("Hello");
    auto greeting = ReadGreetingReply(Message(MessageType::Greeting, {text.begin(), text.end()}), error);
    ASSERT_TRUE(greeting) << error;
    EXPECT_EQ(*greeting, "Hello");
    // The frame itself is correct here, so the refusal has to come from the greeting's payload.
    EXPECT_FALSE(ReadGreetingReply(Message(MessageType::Greeting, {'H', 'i', 0}), error));
}

ServedNode Node(uint32_t id, uint32_t objects) {
    ServedNode n;
    n.id = id;
    n.objectCount = objects;
    return n;
}

wire::ObjectRecord OfNode(uint32_t id, uint32_t node) {
    wire::ObjectRecord r = Record(id, "house");
    r.nodeId = node;
    return r;
}

// A server's word is checked against itself: the node list, then each reply
// against the nodes it answers.
TEST(ReplyReaders, RepliesMustAnswerTheNodeList) {
    // Three objects are announced in all: two for node 1 and one for node 4.
    const std::vector<ServedNode> asked = {Node(1, 2), Node(4, 1)};
    struct Case {
        const char* what;
        std::vector<wire::ObjectRecord> objects;
        bool answers;
    };
    // The last case is why a total is not enough: it has three objects as announced, but one for
    // node 1 and two for node 4. In the case before it, both nodes get what they announced and the
    // object of node 9 is extra.
    const Case cases[] = {
        {"every announced object, in any order", {OfNode(10, 1), OfNode(40, 4), OfNode(11, 1)}, true},
        {"one object too many", {OfNode(10, 1), OfNode(11, 1), OfNode(12, 1), OfNode(40, 4)}, false},
        {"one too few", {OfNode(10, 1), OfNode(40, 4)}, false},
        {"an object of a node not asked for", {OfNode(10, 1), OfNode(11, 1), OfNode(40, 4), OfNode(90, 9)}, false},
        {"the right count, the wrong nodes", {OfNode(10, 1), OfNode(11, 4), OfNode(40, 4)}, false},
    };
    for (const Case& c : cases) {
        std::string error;
        EXPECT_EQ(ObjectsAnswerTheNodes(asked, c.objects, error), c.answers) << c.what;
        // The reason has to be empty exactly when the reply is accepted.
        EXPECT_EQ(error.empty(), c.answers) << c.what << ": " << error;
    }
}

TEST(ReplyReaders, ImplausibleNodeListsAreRefusedBeforeAnythingIsAllocated) {
    std::string error;
    EXPECT_TRUE(NodeListIsPlausible({Node(1, 5000), Node(2, 7)}, error)) << error;
    EXPECT_FALSE(NodeListIsPlausible({Node(1, 5), Node(1, 5)}, error));
    EXPECT_EQ(error, "a node list that names node 1 twice");
    // Twice 4294967295 is 8589934590, which does not fit 32 bits. A 32-bit sum would wrap to
    // 4294967294, and the message would name the wrong number.
    EXPECT_FALSE(NodeListIsPlausible({Node(1, 0xFFFFFFFFu), Node(2, 0xFFFFFFFFu)}, error));
    EXPECT_NE(error.find("announcing 8589934590 objects"), std::string::npos) << error;
    // These nodes are all alike, ids included, so the duplicate check would refuse them too. The
    // expected text shows that the length of the list has to be judged first.
    EXPECT_FALSE(NodeListIsPlausible(std::vector<ServedNode>(kMostNodes + 1), error));
    EXPECT_NE(error.find("more than any town has"), std::string::npos) << error;
}

}  // namespace
