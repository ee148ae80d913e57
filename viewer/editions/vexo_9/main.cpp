// vexo_9: the fullest viewer edition. Streams the town by nodes around its
// camera on a network thread and draws it with culling and level of detail.
#include "app/viewer_app.h"
#include "render/renderer.h"
#include "resources/resource_manager.h"
#include "server_link.h"
#include "vexo_9/reconnecting_stream.h"

#include <chrono>
#include <cstdio>
#include <memory>

namespace {

// What vexo_9 keeps beside the viewer's context; the hooks are bound to it.
struct Vexo9 {
    ServerLink serverLink;
    std::unique_ptr<ReconnectingStream> stream;
    CSceneStore* store = nullptr;
    bool toldFull = false;  // the line that the store is full, said once

    // The connect and greeting are the network thread's first step, so a slow
    // or dripping server never holds the window's first frame.
    void Connect(ViewerContext& context, const ViewerOptions& options) {
        context.sceneStore.budget = StoreBudget::ForObjects(options.budget);
        store = &context.sceneStore;
        stream = std::make_unique<ReconnectingStream>(serverLink, context.sceneStore, options.serverHost,
                                                      options.serverPort);
    }

    bool Stream() {
        const bool more = stream->Step();
        const bool connected = serverLink.IsConnected();
        MutexLock lock(store->sceneMutex);
        store->link.connected = connected;
        store->link.everConnected = store->link.everConnected || connected;
        store->link.nextAttempt = stream->NextAttempt();
        return more;
    }

    void Ingest(ViewerContext& context) {
        CSceneStore& sceneStore = context.sceneStore;
        IngestObjects(sceneStore, context.camera, [](const std::string& modelName) {
            return CResourceManager::Instance().CreateObjectFromModel<CSceneObject>(modelName);
        });
        // Written by this thread only, so read without the lock.
        if (!toldFull && sceneStore.recordsRefused > 0) {
            toldFull = true;
            std::printf(
                "Scene store full: %zu objects held within the streaming radius; more are not shown (--budget)\n",
                sceneStore.budget.objects);
        }
    }
};

bool Status(ViewerContext& context, StatusState& state) {
    CSceneStore& sceneStore = context.sceneStore;
    MutexLock lock(sceneStore.sceneMutex);
    const CSceneStore::LinkReport link = sceneStore.link;
    state.link = !link.everConnected ? StatusState::Link::Connecting
                 : link.connected    ? StatusState::Link::Connected
                                     : StatusState::Link::Lost;
    state.secondsToRetry = std::chrono::duration<double>(link.nextAttempt - std::chrono::steady_clock::now()).count();
    state.objectsHeld = sceneStore.objectsTotal;
    state.townHeld = TownHeld(sceneStore);
    return true;
}

void BuildVisibleList(ViewerContext& context) {
    context.nodesVisible =
        context.renderer.BuildVisibleList(context.sceneStore, context.camera, context.light, context.cullingMode);
}

}  // namespace

int main(int argc, char** argv) {
    Vexo9 edition;
    ViewerHooks hooks;
    hooks.connect = [&](ViewerContext& context, const ViewerOptions& options) { edition.Connect(context, options); };
    hooks.streamStep = [&] { return edition.Stream(); };
    hooks.idleStep = [&](ViewerContext& context) { edition.Ingest(context); };
    hooks.buildVisibleList = BuildVisibleList;
    hooks.statusState = Status;
    ViewerContext context;
    RunViewer(argc, argv, hooks, context);
}
