// vexo_9: the fullest viewer edition. Streams the town by nodes around its
// camera on a network thread and draws it with culling and level of detail.
#include "app/viewer_app.h"
#include "render/renderer.h"
#include "resources/resource_manager.h"
#include "server_link.h"
#include "vexo_9/modes.h"
#include "vexo_9/reconnecting_stream.h"
#include "vexo_9/title.h"

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>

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

    // The totals are the network thread's, so read under the store's lock
    // (the context is the title's to read only; the store is ours).
    std::string Title(const ViewerContext& context, int framesPerSecond) const {
        const CRenderer& renderer = context.renderer;
        TitleState9 state;
        if (store) {
            MutexLock lock(store->sceneMutex);
            state.nodesTotal = store->nodesTotal;
            state.objectsTotal = store->objectsTotal;
        }
        state.framesPerSecond = framesPerSecond;
        state.msaaMode = renderer.msaaMode;
        state.cullingMode = context.cullingMode;
        state.nodesVisible = context.nodesVisible;
        state.objectsVisible = renderer.VisibleObjectCount();
        return FormatTitle9(state);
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

void Keyboard(ViewerContext& context, unsigned char key) {
    CRenderer& renderer = context.renderer;
    if (key == '4')
        renderer.depthOfField = !renderer.depthOfField;
    else
        ApplyModeKey9(key, renderer.msaaMode, context.cullingMode);
}

void BuildVisibleList(ViewerContext& context) {
    context.nodesVisible =
        context.renderer.BuildVisibleList(context.sceneStore, context.camera, context.light, context.cullingMode);
}

}  // namespace

int main(int argc, char** argv) {
    Vexo9 edition;
    ViewerHooks hooks;
    hooks.windowName = "vexo_9";
    hooks.summary =
        "Streams the town node by node around a camera and draws it with Phong\n"
        "lighting, frustum and node culling, level of detail, anti-aliasing, blur\n"
        "and depth of field under a sky.\n";
    hooks.connect = [&](ViewerContext& context, const ViewerOptions& options) { edition.Connect(context, options); };
    hooks.streamStep = [&] { return edition.Stream(); };
    hooks.idleStep = [&](ViewerContext& context) { edition.Ingest(context); };
    hooks.buildVisibleList = BuildVisibleList;
    hooks.statusState = Status;
    hooks.title = [&](const ViewerContext& context, int framesPerSecond) {
        return edition.Title(context, framesPerSecond);
    };
    hooks.keyboard = Keyboard;
    ViewerContext context;
    RunViewer(argc, argv, hooks, context);
}
