#pragma once
#include <cstdint>
#include <span>
#include <string>
#include <vector>

// Checks a whole reply message against the request it answers: its type, its
// length, the count against the records present and every record's
// checksum. Returns an empty text when it holds, else what is wrong.
std::string CheckReply(uint8_t requestType, std::span<const uint8_t> reply,
                       std::span<const uint32_t> requestedNodes = {});

// The ids of a Nodes reply (call after CheckReply accepted it).
std::vector<uint32_t> NodeIdsOf(std::span<const uint8_t> reply);
