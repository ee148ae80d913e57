#pragma once
// What the window's status line says while the viewer waits: for the server,
// for the town, or for the server to come back. Nothing once the town is held.
#include <string>

struct StatusState {
    enum class Link { Connecting, Connected, Lost };
    Link link = Link::Connecting;
    std::string server;              // "HOST:PORT"
    int objectsHeld = 0;             // objects in the store
    bool townHeld = false;           // every node around the camera has its objects
    double secondsToRetry = 0.0;     // while lost: until the next attempt
};

// "" when there is nothing to say. A lost link whose next attempt is due
// (or under way) says it is connecting again.
std::string StatusLine(const StatusState& state);

// Remembers whether the town was held since the link last came up, so that
// the loading line shows while the town first arrives, not whenever the
// camera reaches nodes it has not fetched yet.
class StatusLatch {
public:
    StatusState Apply(StatusState state);

private:
    bool heldOnce = false;
};
