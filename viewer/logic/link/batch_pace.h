#pragma once
// How many nodes the next object request asks for, following the link: a
// quick reply lets the batch double (the fast path, 64 up to 4,096), a slow
// one or a lost link halves it, so that a slow link keeps delivering the
// nearest nodes instead of repeating a batch too large for it.
#include <chrono>
#include <cstddef>

inline constexpr std::size_t kFewestNodesPerRequest = 4;
// A reply that takes longer than this is slow; one within half of it is quick.
inline constexpr std::chrono::milliseconds kSlowReply{2000};

std::size_t NextBatchNodes(std::size_t current, std::size_t most, std::chrono::milliseconds took, bool lost);
