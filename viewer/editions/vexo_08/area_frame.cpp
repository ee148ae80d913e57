/*
 * Culls the object map into the renderer's visible list, then renders the scene, runs the post
 * pass and swaps.
 */
#include "vexo_08/area_frame.h"

#include "vexo_08/area_culling.h"
#include "vexo_08/single_post_pass.h"
#include "render/renderer.h"

#include <chrono>

namespace {

double NowSeconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

}  // namespace

void BuildAreaVisibleList(CRenderer& renderer, CCamera& camera, const CLight& light, const ObjectMap& objects,
                          int cullingMode) {
    // The measured time covers the restart of the list and both culling steps, not just the
    // selection.
    const double start = NowSeconds();
    std::vector<CSceneObject>& visible = renderer.RestartVisibleList(camera, light, cullingMode);
    const CullingView frame = MakeCullingView(camera, cullingMode);
    SelectVisibleObjects(objects, frame, visible);
    // Works on the list just selected, so it has to follow SelectVisibleObjects.
    renderer.LeaveOutHiddenObjects(frame);
    renderer.Stats().AddCullingTime(NowSeconds() - start);
}

void DrawAreaFrame(CRenderer& renderer) {
    renderer.RenderScene();
    DrawSinglePostPass(renderer);
    renderer.SwapBuffers();
}
