#pragma once
// vexo_9's network thread: connects and greets, streams while the link is up;
// after a loss it waits, tries again with a growing pause, greets the server
// again and streams on into the same store, letting go of every held node the
// new server does not confirm.
#include <optional>
#include <string>

#include "reconnecting_link.h"
#include "server_link.h"
#include "scene/scene_store.h"

class ReconnectingStream {
public:
    // Without connectSucceeded the first step connects and greets (on the
    // network thread, while the window already draws); with it, the link has
    // made its first attempt (and printed its start-up lines) and
    // connectSucceeded tells a greeting that broke the link from no server.
    ReconnectingStream(ServerLink& link, CSceneStore& store, std::string host, int port,
                       std::optional<bool> connectSucceeded = std::nullopt);

    // One stream step, or one wait and attempt; false once streaming must stop.
    bool Step();

    ReconnectState::Phase Phase() const { return reconnect.Phase(); }
    ReconnectState::Clock::time_point NextAttempt() const { return reconnect.NextAttempt(); }

private:
    ServerLink& link;
    CSceneStore& store;
    ReconnectingLink reconnect;
};
