/*
 * Copies the whole object map into the renderer's visible list, then clears the window, draws the
 * scene into it under a timer and swaps the buffers.
 */
#include "vexo_06/direct_frame.h"

#include "render/renderer.h"

#include <GL/glew.h>

#include <chrono>

namespace {

double NowSeconds() {
    // A steady clock never runs backwards; only the difference between two readings means
    // anything.
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

}  // namespace

void BuildWholeVisibleList(CRenderer& renderer, CCamera& camera, const CLight& light, const ObjectMap& objects) {
    // No culling modes: the statistics keep mode 0.
    std::vector<CSceneObject>& visible = renderer.RestartVisibleList(camera, light, 0);
    // Each object is copied, so later changes to the map don't reach this list.
    for (const auto& [id, object] : objects) visible.push_back(object);
}

void RenderDirectFrame(CRenderer& renderer) {
    // One mode pair: vexo_06 has neither anti-aliasing nor culling modes.
    renderer.Stats().OnFrameStart(NowSeconds(), 0, 0);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glViewport(0, 0, renderer.WindowWidth(), renderer.WindowHeight());
    glClearColor(1.0f, 1.0f, 1.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glEnable(GL_DEPTH_TEST);
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    // Lives until the function returns, so the swap in DrawDirectFrame is left out of the scene's
    // time.
    PassScope timed(renderer.Timer(), renderer.Stats(), PassTimer::Scene);
    renderer.DrawScene();
}

void DrawDirectFrame(CRenderer& renderer) {
    RenderDirectFrame(renderer);
    renderer.SwapBuffers();
}

int UboUpdateCount(const CRenderer& renderer) { return int(renderer.PerSceneUploads() + renderer.PerObjectUploads()); }
