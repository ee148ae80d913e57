/*
 * Picks the next batch size from the last one and how its reply went.
 */
#include "link/batch_pace.h"

#include <algorithm>

std::size_t NextBatchNodes(std::size_t current, std::size_t most, std::chrono::milliseconds took, bool lost) {
    // When most is below 4 the lower bound drops with it, since std::clamp needs its low bound no
    // higher than its high one.
    const std::size_t fewest = std::min(kFewestNodesPerRequest, most);
    if (lost || took > kSlowReply) return std::clamp(current / 2, fewest, most);
    // A batch of 64 answered in 1000 ms grows to 128; at 1500 ms it stays 64.
    if (took * 2 <= kSlowReply) return std::clamp(current * 2, fewest, most);
    return std::clamp(current, fewest, most);
}
