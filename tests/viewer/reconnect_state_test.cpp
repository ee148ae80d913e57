/*
 * Plays scripted events into a ReconnectState and checks, after each one, the console line, the
 * phase and the time of the next attempt. Times are handed in as offsets from one start point, so
 * waits of many seconds are tested without sleeping. Each case is a list of events run in order on
 * a single state, because the wait after a failure depends on what came before.
 */
#include "link/reconnect_state.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using namespace std::chrono_literals;
using Phase = ReconnectState::Phase;
using Clock = ReconnectState::Clock;

// One event at a time (at ms since the start) and what must follow it.
struct Event {
    enum Kind { Connected, Lost, Attempting, Failed, NeverConnected } kind;
    int atMs;
    std::string line;        // console line the event prints, "" for none
    Phase phase;             // phase afterwards
    // An attempt that has just begun or a live connection leaves this at -1, since no due time is
    // claimed for them.
    int nextAttemptMs = -1;  // when the next attempt is due, -1 when not checked
};

struct Case {
    const char* name;
    std::vector<Event> events;
};

void PrintTo(const Case& c, std::ostream* out) { *out << c.name; }

// These texts contain the reason and the address that the test passes in below, so they have to
// change together. They must also stay above kCases, which copies them while it is being
// initialised.
const std::string kLost = "Server connection lost (closed by the server)";
const std::string kRetry = "Reconnecting to 127.0.0.1:4000 (every 0.5 s doubling to 8 s)";
const std::string kBack = "Connected to the server again";

// In the first case the waits run 0.5, 1, 2, 4, 8, 8 and 8 s: the failure at 27500 sets 35500, and
// the next one adds 8 s again instead of 16. A connection that held for 16.5 s puts the wait back
// to 0.5 s, while one lost after 100 ms goes on doubling, from 0.5 to 1 and 2 s. A second loss in
// a row prints nothing and leaves the due time at 9500.
const Case kCases[] = {
    {"BackoffDoublesToTheCapAndLinesOnlyOnChanges",
     {{Event::Connected, 0, "", Phase::Connected},
      {Event::Lost, 20000, kLost, Phase::Lost, 20500},
      {Event::Attempting, 20500, kRetry, Phase::Reconnecting},
      {Event::Failed, 20500, "", Phase::Reconnecting, 21500},
      {Event::Attempting, 21500, "", Phase::Reconnecting},
      {Event::Failed, 21500, "", Phase::Reconnecting, 23500},
      {Event::Failed, 23500, "", Phase::Reconnecting, 27500},
      {Event::Failed, 27500, "", Phase::Reconnecting, 35500},
      {Event::Failed, 35500, "", Phase::Reconnecting, 43500},
      {Event::Failed, 43500, "", Phase::Reconnecting, 51500},
      {Event::Connected, 51500, kBack, Phase::Connected}}},
    {"ALongLivedConnectionStartsTheWaitAfresh",
     {{Event::Connected, 0, "", Phase::Connected},
      {Event::Lost, 10000, kLost, Phase::Lost, 10500},
      {Event::Attempting, 10500, kRetry, Phase::Reconnecting},
      {Event::Failed, 10500, "", Phase::Reconnecting, 11500},
      {Event::Failed, 11500, "", Phase::Reconnecting, 13500},
      {Event::Connected, 13500, kBack, Phase::Connected},
      {Event::Lost, 30000, kLost, Phase::Lost, 30500}}},
    {"AServerThatBreaksAtOnceIsTriedLessAndLessOften",
     {{Event::Connected, 0, "", Phase::Connected},
      {Event::Lost, 60000, kLost, Phase::Lost, 60500},
      {Event::Attempting, 60500, kRetry, Phase::Reconnecting},
      {Event::Connected, 60500, kBack, Phase::Connected},
      {Event::Lost, 60600, kLost, Phase::Lost, 61600},
      {Event::Attempting, 61600, kRetry, Phase::Reconnecting},
      {Event::Connected, 61600, kBack, Phase::Connected},
      {Event::Lost, 61700, kLost, Phase::Lost, 63700}}},
    {"LostTwiceIsOneLine",
     {{Event::Connected, 0, "", Phase::Connected},
      {Event::Lost, 9000, kLost, Phase::Lost, 9500},
      {Event::Lost, 9100, "", Phase::Lost, 9500}}},
    {"NoServerAtStartUpIsRetriedLikeALoss",
     {{Event::NeverConnected, 0, "", Phase::Lost, 500},
      {Event::Attempting, 500, kRetry, Phase::Reconnecting},
      {Event::Failed, 500, "", Phase::Reconnecting, 1500},
      {Event::Connected, 1500, kBack, Phase::Connected}}},
};

class Reconnect : public testing::TestWithParam<Case> {};

TEST_P(Reconnect, FollowsItsEvents) {
    ReconnectState state("127.0.0.1:4000");
    const Clock::time_point start = Clock::now();
    int step = 0;
    for (const Event& e : GetParam().events) {
        const Clock::time_point at = start + std::chrono::milliseconds(e.atMs);
        // Stays empty for a failed attempt and for a missing server at start-up, so the comparison
        // below expects "" for both.
        std::string line;
        switch (e.kind) {
            case Event::Connected:
                line = state.Connected(at);
                break;
            case Event::Lost:
                line = state.Lost("closed by the server", at);
                break;
            case Event::Attempting:
                line = state.Attempting();
                break;
            case Event::Failed:
                state.AttemptFailed(at);
                break;
            case Event::NeverConnected:
                state.NeverConnected(at);
                break;
        }
        // The step number tells which event failed, as the whole script is one test; checking goes
        // on after a mismatch.
        EXPECT_EQ(line, e.line) << "event " << step;
        EXPECT_EQ(state.phase(), e.phase) << "event " << step;
        if (e.nextAttemptMs >= 0) {
            EXPECT_EQ(state.NextAttempt() - start, std::chrono::milliseconds(e.nextAttemptMs)) << "event " << step;
        }
        ++step;
    }
}

// The case name becomes part of the test's name, so it may hold only letters, digits and
// underscores and must be unique in the table.
INSTANTIATE_TEST_SUITE_P(Cases, Reconnect, testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
