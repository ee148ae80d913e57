/*
 * Checks the text the viewer shows while it connects, loads or waits to reconnect, and the state
 * behind that text. StatusLine turns a StatusState into a line, empty while connected with the
 * town held. StatusLatch remembers between calls that the town was held, and TownHeld works that
 * out from the scene store's nodes.
 */
#include "scene/scene_store.h"
#include "status/status_line.h"

#include <gtest/gtest.h>

namespace {

using Link = StatusState::Link;

StatusState State(Link link, int objects = 0, bool held = false, double retry = 0.0) {
    StatusState s;
    s.link = link;
    s.server = "127.0.0.1:27000";
    s.objectsHeld = objects;
    s.townHeld = held;
    s.secondsToRetry = retry;
    return s;
}

// A lost link counts down while time is left; at zero or below it reads as connecting.
TEST(StatusLine, SaysWhatTheViewerWaitsFor) {
    const struct {
        StatusState state;
        const char* line;
    } cases[] = {
        {State(Link::Connecting), "Connecting to 127.0.0.1:27000\u2026"},
        {State(Link::Connected, 0), "Loading the town\u2026 0 objects"},
        {State(Link::Connected, 1234), "Loading the town\u2026 1234 objects"},
        {State(Link::Connected, 1234, true), ""},
        // Whole seconds, rounded up: never "in 0 s" while a wait is left.
        {State(Link::Lost, 500, false, 3.2), "Server connection lost \u2014 reconnecting in 4 s"},
        {State(Link::Lost, 500, true, 0.4), "Server connection lost \u2014 reconnecting in 1 s"},
        {State(Link::Lost, 500, true, 0.0), "Connecting to 127.0.0.1:27000\u2026"},
        {State(Link::Lost, 500, true, -2.0), "Connecting to 127.0.0.1:27000\u2026"},
    };
    for (const auto& c : cases) EXPECT_EQ(StatusLine(c.state), c.line);
}

TEST(StatusLine, LoadingShowsUntilTheTownIsFirstHeldAndAgainAfterALoss) {
    StatusLatch latch;
    EXPECT_FALSE(latch.Apply(State(Link::Connected, 10, false)).townHeld);
    EXPECT_TRUE(latch.Apply(State(Link::Connected, 900, true)).townHeld);
    // Travelling into nodes not fetched yet does not bring the line back.
    EXPECT_EQ(StatusLine(latch.Apply(State(Link::Connected, 950, false))), "");
    // Called for its effect on the latch: the loss clears it, so the same unheld state that gave
    // an empty line now shows loading again.
    latch.Apply(State(Link::Lost, 950, false, 2.0));
    EXPECT_EQ(StatusLine(latch.Apply(State(Link::Connected, 950, false))), "Loading the town\u2026 950 objects");
}

TEST(StatusLine, TheTownIsHeldOnceEveryNodeHasItsObjects) {
    CSceneStore store;
    EXPECT_FALSE(TownHeld(store));  // no node list yet
    store.nodes[1].state = NodeState::Held;
    store.nodes[2].state = NodeState::Requested;
    EXPECT_FALSE(TownHeld(store));
    store.nodes[2].state = NodeState::Held;
    EXPECT_TRUE(TownHeld(store));
    // A node added later makes the answer false again: TownHeld keeps no memory, so hiding the
    // line after the first load rests on the latch.
    store.nodes[3].state = NodeState::Wanted;
    EXPECT_FALSE(TownHeld(store));
}

}  // namespace
