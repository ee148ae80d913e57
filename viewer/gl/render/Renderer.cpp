/*
 * Loads the shader programs and the sky's resources, then draws frames that are a plain clear of
 * the window followed by a swap. Init needs a current GL context, and Reshape has to store the
 * window size before DrawFrame uses it for the viewport and the screenshot.
 */
#include "render/Renderer.h"

#include "app/Screenshot.h"
#include "resources/ResourceManager.h"
#include "shader/UniformBuffers.h"

#include <GL/freeglut.h>

CRenderer& CRenderer::Instance()
{
    static CRenderer instance;
    return instance;
}

void CRenderer::Init(int programCount)
{
    for (int i = 0; i < programCount && i < ProgramCount; ++i) {
        const std::string base = std::string("SHADERS/") + kProgramNames[i];
        programs[i].LoadVertexShader(base + ".vsh");
        programs[i].LoadFragmentShader(base + ".fsh");
        programs[i].Link();
    }
    CResourceManager& resources = CResourceManager::Instance();
    skyboxMeshIndex = resources.GetMesh(kSkyboxMesh);
    skyboxTextureIndex = resources.GetCubeTexture(kSkyboxTexture);
    msaaMode = 3;
    perSceneBuffer = CreatePerSceneBuffer(cameraCopy, lightCopy);
}

void CRenderer::Reshape(int width, int height)
{
    windowWidth = width;
    windowHeight = height;
}

void CRenderer::DrawFrame()
{
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glViewport(0, 0, windowWidth, windowHeight);
    glClearColor(0.55f, 0.7f, 0.9f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    SwapBuffers();
}

void CRenderer::SwapBuffers()
{
    // A swap leaves the back buffer undefined, so the pixels are saved before it. Clearing the
    // path keeps one request to one frame.
    if (!screenshotPath.empty()) {
        SaveScreenshot(screenshotPath, windowWidth, windowHeight);
        screenshotPath.clear();
    }
    glutSwapBuffers();
}
