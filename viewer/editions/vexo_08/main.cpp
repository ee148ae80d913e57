// vexo_08: an earlier edition. Streams the town around its camera with area
// requests into one object map, culls each object by the frustum and by the
// distance limit of its class, and ends the frame with one plain, grey or
// sepia pass.
#include "app/viewer_app.h"
#include "render/renderer.h"
#include "resources/resource_manager.h"
#include "scene/arm_clearance.h"
#include "vexo_08/area_frame.h"
#include "vexo_08/area_streaming.h"
#include "vexo_08/modes.h"
#include "vexo_08/title.h"
#include "server_link.h"

#include <cstdio>
#include <memory>

namespace {

// The six programs up to SepiaPostProcessing.
constexpr int kProgramCount08 = CRenderer::SepiaPostProcessing + 1;

// What vexo_08 keeps beside the viewer's context; the hooks are bound to it.
struct Vexo08 {
    ServerLink serverLink;
    CAreaSceneStore areaStore;
    std::unique_ptr<ReconnectingLink> reconnect;

    // The connect and greeting are the network thread's first step.
    void Connect(const ViewerOptions& options) {
        areaStore.budgetObjects = options.budget;
        reconnect = std::make_unique<ReconnectingLink>(serverLink, options.serverHost, options.serverPort);
    }

    bool Stream() { return ReconnectingAreaStep(*reconnect, serverLink, areaStore); }

    void Ingest(ViewerContext& context) {
        IngestAreaObjects(areaStore, context.camera, [](const std::string& modelName) {
            return CResourceManager::Instance().CreateObjectFromModel<CSceneObject>(modelName);
        });
    }

    void BuildVisibleList(ViewerContext& context) {
        BuildAreaVisibleList(context.renderer, context.camera, context.light, areaStore.sceneObjects,
                             context.cullingMode);
    }

    // The object map belongs to the main thread: no lock.
    float ClearArm(ViewerContext& context) { return ClearArmLength(areaStore.sceneObjects, context.camera); }

    std::string Title(const ViewerContext& context, int framesPerSecond) const {
        const CRenderer& renderer = context.renderer;
        TitleState08 state;
        state.framesPerSecond = framesPerSecond;
        state.msaaMode = renderer.msaaMode;
        state.postMode = renderer.postMode;
        state.cullingMode = context.cullingMode;
        state.objectsVisible = renderer.VisibleObjectCount();
        state.objectsTotal = int(areaStore.sceneObjects.size());
        return FormatTitle08(state);
    }
};

void InitRenderer(ViewerContext& context) {
    CRenderer& renderer = context.renderer;
    renderer.SetPostFrameBuffersUsed(1);
    // The single pass reads colour only.
    renderer.resolveDepth = false;
    renderer.Init(kProgramCount08);
}

void Keyboard(ViewerContext& context, unsigned char key) {
    CRenderer& renderer = context.renderer;
    ApplyModeKey08(key, renderer.msaaMode, renderer.postMode, context.cullingMode);
}

}  // namespace

int main(int argc, char** argv) {
    Vexo08 edition;
    ViewerHooks hooks;
    hooks.windowName = "vexo_08";
    hooks.summary =
        "The earlier edition: streams the town around its camera with area requests\n"
        "(radius 600) and finishes each frame with one picture pass (normal, grey or\n"
        "sepia) instead of blur and depth of field.\n";
    hooks.connect = [&](ViewerContext&, const ViewerOptions& options) { edition.Connect(options); };
    hooks.streamStep = [&] { return edition.Stream(); };
    hooks.idleStep = [&](ViewerContext& context) { edition.Ingest(context); };
    hooks.buildVisibleList = [&](ViewerContext& context) { edition.BuildVisibleList(context); };
    hooks.clearArm = [&](ViewerContext& context) { return edition.ClearArm(context); };
    hooks.initRenderer = InitRenderer;
    hooks.drawFrame = DrawAreaFrame;
    hooks.title = [&](const ViewerContext& context, int framesPerSecond) {
        return edition.Title(context, framesPerSecond);
    };
    hooks.keyboard = Keyboard;
    ViewerContext context;
    RunViewer(argc, argv, hooks, context);
}
