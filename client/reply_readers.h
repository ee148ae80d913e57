#pragma once
// Readers of the replies a town download asks for; pure, over the bytes of one
// whole message, so every count is checked against what arrived.
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "message_type.h"
#include "object_record.h"

struct ServedNode {
    uint32_t id = 0;
    std::array<float, 3> centre{};
    std::array<float, 3> halfExtents{};
    uint32_t objectCount = 0;  // as the node record announces it
};

// The payload of a reply of the expected type; error says what is wrong.
std::optional<std::span<const uint8_t>> ReplyPayload(std::span<const uint8_t> message, wire::MessageType expected,
                                                     std::string& error);

std::optional<std::string> ReadGreetingReply(std::span<const uint8_t> message, std::string& error);
std::optional<std::vector<ServedNode>> ReadNodesReply(std::span<const uint8_t> message, std::string& error);
// Each record's check byte is verified.
std::optional<std::vector<wire::ObjectRecord>> ReadObjectsReply(std::span<const uint8_t> message, std::string& error);

// The most a node list may announce before anything is allocated for its
// objects: far beyond the largest town, far below what would exhaust memory.
inline constexpr size_t kMostNodes = 1u << 20;
inline constexpr uint64_t kMostObjects = 8u << 20;

// A node list that lists a node twice, or announces more nodes or objects
// than any town has, is refused; error names the fault.
bool NodeListIsPlausible(const std::vector<ServedNode>& nodes, std::string& error);

// The reply to a request for `asked` answers it: every object belongs to a
// node asked for, and each node has the objects its record announced.
bool ObjectsAnswerTheNodes(const std::vector<ServedNode>& asked, const std::vector<wire::ObjectRecord>& objects,
                           std::string& error);
