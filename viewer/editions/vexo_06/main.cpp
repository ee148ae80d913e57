// vexo_06: the earliest edition. No network thread: every idle step asks for
// the whole demo scene and waits for it; every object is drawn, straight into
// the window cleared to white, with the one DirectLight program.
#include "app/viewer_app.h"
#include "render/renderer.h"
#include "resources/resource_manager.h"
#include "reconnecting_link.h"
#include "server_link.h"
#include "vexo_06/constants.h"
#include "vexo_06/direct_frame.h"
#include "vexo_06/title.h"
#include "vexo_06/whole_scene_step.h"

#include <cstdio>
#include <memory>

namespace {

// What vexo_06 keeps beside the viewer's context; the hooks are bound to it.
struct Vexo06 {
    ServerLink serverLink;
    ObjectMap sceneObjects;
    std::unique_ptr<ReconnectingLink> reconnect;

    void Connect(const ViewerOptions& options) {
        reconnect = std::make_unique<ReconnectingLink>(serverLink, options.serverHost, options.serverPort,
                                                       kGreetingCounter06);
        if (!serverLink.Connect(options.serverHost, options.serverPort)) {
            reconnect->Started(false);
            return;
        }
        const std::string greeting = serverLink.RequestGreeting(kGreetingCounter06);
        if (!serverLink.IsConnected()) {
            std::fputs(NotReceivedLine(serverLink.Failure()).c_str(), stdout);
            std::fflush(stdout);
        } else {
            std::printf("%s\n", greeting.c_str());
        }
        reconnect->Started(true);
    }

    // The idle step's exchange, a slice at a time; after a loss, an attempt to
    // reconnect once one is due (the window draws on meanwhile).
    void IdleExchange() {
        if (!serverLink.IsConnected()) {
            if (ReconnectState::Clock::now() >= reconnect->NextAttempt()) reconnect->Attempt();
            return;
        }
        WholeSceneStep(serverLink, sceneObjects, [](const std::string& modelName) {
            return CResourceManager::Instance().CreateObjectFromModel<CSceneObject>(modelName);
        });
        reconnect->NoteLoss();
    }

    void BuildVisibleList(ViewerContext& context) {
        BuildWholeVisibleList(context.renderer, context.camera, context.light, sceneObjects);
    }
};

void InitRenderer(ViewerContext& context) {
    context.light = kLight06;
    context.renderer.InitDirectLight(kLight06);
}

// Only the size, for the screenshot: there are no framebuffers to create.
void Reshape(CRenderer& renderer, int width, int height) { renderer.SetWindowSize(width, height); }

std::string Title(const ViewerContext& context, int framesPerSecond) {
    return FormatTitle06(framesPerSecond, UboUpdateCount(context.renderer));
}

}  // namespace

int main(int argc, char** argv) {
    Vexo06 edition;
    ViewerHooks hooks;
    hooks.windowName = "vexo_06";
    hooks.summary =
        "The earliest edition: asks for the whole demo scene at every idle step and\n"
        "draws it straight into a white window, without sky, anti-aliasing or post pass.\n";
    hooks.farPlane = kFarPlane06;
    hooks.moveSpeed = kMoveSpeed06;
    hooks.wheelZoom = kWheelZoom06;
    hooks.initRenderer = InitRenderer;
    hooks.connect = [&](ViewerContext&, const ViewerOptions& options) { edition.Connect(options); };
    hooks.idleStep = [&](ViewerContext&) { edition.IdleExchange(); };
    hooks.buildVisibleList = [&](ViewerContext& context) { edition.BuildVisibleList(context); };
    hooks.reshapeRenderer = Reshape;
    hooks.drawFrame = DrawDirectFrame;
    hooks.title = Title;
    hooks.registerKeyboard = false;
    hooks.multisampled = false;
    hooks.readsBudget = false;
    ViewerContext context;
    RunViewer(argc, argv, hooks, context);
}
