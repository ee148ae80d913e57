#include "arrival_clock.h"

#include <gtest/gtest.h>

namespace net {
namespace {

using namespace std::chrono_literals;
using Steady = ArrivalClock::Steady;
using Wall = ArrivalClock::Wall;

const Wall::time_point kWall{std::chrono::seconds(1'800'000'000)};
const Steady::time_point kSteady{std::chrono::seconds(5000)};
constexpr auto kMargin = ArrivalClock::kStepAbove;

// Reads at kSteady + at, with the wall clock kWall + at + set (what it was
// set by so far); stamp: how long before the read the bytes came, by the
// wall clock then, or none.
struct Read {
    Steady::duration at;
    Wall::duration set;
    std::optional<Wall::duration> stampAge;
    // How long before the read they are taken to have come.
    Steady::duration arrivedBefore;
};

TEST(ArrivalClock, BelievesAStampOnlyWhereItCannotMakeAReplyEarly) {
    struct Case {
        const char* name;
        std::vector<Read> reads;
    };
    const Case cases[] = {
        {"no stamp: the read", {{0ms, 0ms, std::nullopt, 0ms}}},
        {"a stamp 5 ms old, less the margin", {{0ms, 0ms, 5ms, 5ms - kMargin}}},
        {"younger than the margin: the read", {{0ms, 0ms, 50us, 0ms}}},
        {"a stamp after the read: the read", {{0ms, 0ms, -3ms, 0ms}}},
        {"older than the most it may be: the most", {{0ms, 0ms, 2s, ArrivalClock::kMaxAge}}},
        {"jitter below a step keeps it believed", {{0ms, 0ms, 5ms, 5ms - kMargin}, {10ms, 50us, 5ms, 5ms - kMargin}}},
        // Set forward by 1 s, a stamp from before looks a second older.
        {"set forward: distrusted for the most age, then believed again",
         {{0ms, 0ms, 5ms, 5ms - kMargin},
          {10ms, 1s, 5ms + 1s, 0ms},
          {59ms, 1s, 20ms, 0ms},
          {61ms, 1s, 20ms, 20ms - kMargin}}},
        {"set back: distrusted too", {{0ms, 0ms, std::nullopt, 0ms}, {10ms, -1s, 5ms, 0ms}}},
        // Read long after a step the stamp is clamped: still not before it came.
        {"a stamp from before a step read much later", {{0ms, 0ms, std::nullopt, 0ms},
                                                         {1ms, 1s, 1s + 1ms, 0ms},
                                                         {200ms, 1s, 1s + 200ms, ArrivalClock::kMaxAge}}},
    };
    for (const Case& c : cases) {
        ArrivalClock clock;
        for (size_t i = 0; i < c.reads.size(); ++i) {
            const Read& r = c.reads[i];
            const Steady::time_point steadyNow = kSteady + r.at;
            const Wall::time_point wallNow = kWall + std::chrono::duration_cast<Wall::duration>(r.at) + r.set;
            std::optional<Wall::time_point> stamp;
            if (r.stampAge) stamp = wallNow - *r.stampAge;
            EXPECT_EQ(steadyNow - clock.Arrived(stamp, wallNow, steadyNow), r.arrivedBefore) << c.name << ", read " << i;
        }
    }
}

TEST(ArrivalClock, WithTheRealClocksANewStampIsNotAfterTheRead) {
    ArrivalClock clock;
    const Steady::time_point before = Steady::now();
    const Steady::time_point arrived = clock.Arrived(Wall::now());
    EXPECT_LE(arrived, Steady::now());
    EXPECT_GE(arrived, before - ArrivalClock::kMaxAge);
    EXPECT_GE(clock.Arrived(std::nullopt), before);
}

}  // namespace
}  // namespace net
