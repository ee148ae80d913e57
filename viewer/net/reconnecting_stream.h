#pragma once
// vexo_9's network thread: streams while the link is up; after a loss it
// waits, tries again with a growing pause, greets the server again and
// streams on into the same store.
#include <string>

#include "link/reconnect_state.h"
#include "server_link.h"
#include "scene/scene_store.h"

class ReconnectingStream {
public:
    // The link has made its first attempt (and printed its start-up lines);
    // connectSucceeded tells a greeting that broke the link from no server at all.
    ReconnectingStream(ServerLink& link, CSceneStore& store, std::string host, int port, bool connectSucceeded);

    // One stream step, or one wait and attempt; false once streaming must stop.
    bool Step();

private:
    void Say(const std::string& line);

    ServerLink& link;
    CSceneStore& store;
    std::string host;
    int port;
    ReconnectState state;
};
