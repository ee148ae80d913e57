/*
 * Builds framed replies in memory and feeds them to the readers for objects, nodes and greetings,
 * checking both what is decoded and what is refused. Payloads come from the wire encoders or are
 * laid out by hand, and Message puts the frame around them. A reader that refuses a message
 * returns an empty result, and the objects reader must also leave a reason in the caller's error
 * string. Several of the malformed cases start from one good two-record list and spoil a single
 * thing in it.
 */
#include "town_reply.h"

#include <gtest/gtest.h>

#include "message_codec.h"
#include "payloads.h"

namespace {

using wire::MessageType;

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

TEST(TownReply, ObjectsAndNodesReadBack) {
    const std::vector<wire::ObjectRecord> records = {Record(1, "house"), Record(2, "tree")};
    std::string error;
    const auto objects = ReadObjectsReply(Message(MessageType::NodeObjects, wire::EncodeObjectList(records)), error);
    ASSERT_TRUE(objects) << error;
    ASSERT_EQ(objects->size(), 2u);
    EXPECT_EQ((*objects)[1].ModelName(), "tree");
    EXPECT_EQ((*objects)[0].nodeId, 7u);

    // Bytes 28-31 of a node record carry its object count.
    std::vector<uint8_t> nodes = {1, 0, 0, 0};
    // A node record takes 36 bytes with its numbers in little-endian order, so setting the low
    // byte of the id and of the count is enough.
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

TEST(TownReply, MalformedRepliesAreRefused) {
    const std::vector<uint8_t> twoRecords = wire::EncodeObjectList(std::vector{Record(1, "a"), Record(2, "b")});
    std::vector<uint8_t> badCheck = twoRecords;
    // Skips the 4-byte count and the first 96-byte record, so this is byte 10 of the second
    // record. One flipped bit puts its contents at odds with its stored check byte.
    badCheck[4 + 96 + 10] ^= 0x40;
    std::vector<uint8_t> countTooHigh = twoRecords;
    countTooHigh[0] = 3;
    std::vector<uint8_t> countTooLow = twoRecords;
    countTooLow[0] = 1;
    std::vector<uint8_t> cut = Message(MessageType::NodeObjects, twoRecords);
    // Cut after framing, so the header still belongs to the full list.
    cut.resize(cut.size() - 5);
    struct Case {
        const char* what;
        std::vector<uint8_t> message;
    };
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
        // Fresh for each case, so a reason left by an earlier refusal can't satisfy the check
        // below.
        std::string error;
        EXPECT_FALSE(ReadObjectsReply(c.message, error));
        EXPECT_FALSE(error.empty());
    }
}

TEST(TownReply, GreetingMustBeWhole) {
    std::string error;
    const auto text = wire::EncodeGreeting("Hello");
    auto greeting = ReadGreetingReply(Message(MessageType::Greeting, {text.begin(), text.end()}), error);
    ASSERT_TRUE(greeting) << error;
    EXPECT_EQ(*greeting, "Hello");
    EXPECT_FALSE(ReadGreetingReply(Message(MessageType::Greeting, {'H', 'i', 0}), error));
}

}  // namespace
