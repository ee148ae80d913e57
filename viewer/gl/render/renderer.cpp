#include "render/renderer.h"

#include "app/screenshot.h"
#include "app/viewer_globals.h"
#include "culling/culling.h"
#include "effects/msaa_report.h"
#include "platform/platform.h"
#include "resources/resource_manager.h"
#include "shader/uniform_buffers.h"

#include <GL/freeglut.h>

#include <algorithm>
#include <chrono>
#include <cstdio>

namespace {

double Seconds() { return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count(); }

// Fills PerObjectBlocks with one view for the whole pass; UpdateView would give
// the same matrix for every object of a frame.
class PassUploader final : public BlockUploader {
public:
    PassUploader(const Mat4& view, long long& uploads) : view(view), uploads(uploads) {}
    unsigned CreateBuffer() override {
        GLuint buffer = 0;
        glGenBuffers(1, &buffer);
        return buffer;
    }
    void Fill(unsigned buffer, const CSceneObject& object) override {
        PerObjectBlock block;
        block.modelView = view * object.modelMatrix;
        const CMaterial& m = object.material;
        block.ambient = {m.ambient.x, m.ambient.y, m.ambient.z, 1.0f};
        block.diffuse = {m.diffuse.x, m.diffuse.y, m.diffuse.z, 1.0f};
        block.specular = {m.specular.x, m.specular.y, m.specular.z, 1.0f};
        UploadUniformBuffer(buffer, &block, sizeof block);
        ++uploads;
    }

private:
    const Mat4& view;
    long long& uploads;
};

}  // namespace

CRenderer& CRenderer::Instance() {
    static CRenderer instance;
    return instance;
}

void CRenderer::BuildPrograms(int programCount) {
    for (int i = 0; i < programCount && i < ProgramCount; ++i) {
        const std::string base = std::string("SHADERS/") + kProgramNames[i];
        programs[i].LoadVertexShader(base + ".vsh");
        programs[i].LoadFragmentShader(base + ".fsh");
        programs[i].Link();
    }
}

void CRenderer::InitDirectLight() {
    BuildPrograms(1);
    perSceneBuffer = CreatePerSceneBuffer(cameraCopy, lightCopy);
    ++perSceneUploads;
}

void CRenderer::Init(int programCount) {
    BuildPrograms(programCount);
    CResourceManager& resources = CResourceManager::Instance();
    skyboxMeshIndex = resources.GetMesh(kSkyboxMesh);
    skyboxTextureIndex = resources.GetCubeTexture(kSkyboxTexture);
    screenQuad.Create();
    msaaMode = 3;
    postMode = 0;
    perSceneBuffer = CreatePerSceneBuffer(cameraCopy, lightCopy);
    ++perSceneUploads;
    sampleLimit = MultisampleLimit();
}

int CRenderer::SamplesOfMode(int mode) const { return std::min(kModeSamples[std::size_t(mode)], sampleLimit); }

void CRenderer::Reshape(int width, int height) {
    // Said once, at the first reshape, so that the start-up log keeps its order.
    if (!sampleLimitReported && sampleLimit < kModeSamples.back()) {
        std::printf("MSAA: the driver allows at most %i samples; larger modes use %i\n", sampleLimit, sampleLimit);
        std::fflush(stdout);
    }

    windowWidth = width;
    windowHeight = height;
    for (std::size_t mode = 0; mode < msaaFrameBuffers.size(); ++mode)
        msaaFrameBuffers[mode].Create(width, height, SamplesOfMode(int(mode)));
    for (std::size_t i = 0; i < postFrameBuffersUsed && i < postFrameBuffers.size(); ++i)
        postFrameBuffers[i].Create(width, height, 1);

    if (!sampleLimitReported) {
        // The selectable multisample modes, x2 to x8.
        std::vector<ModeSamples> modes;
        for (std::size_t mode = 1; mode + 1 < msaaFrameBuffers.size(); ++mode)
            modes.push_back({kModeSamples[mode], msaaFrameBuffers[mode].samples, msaaFrameBuffers[mode].driverSamples});
        std::fputs(DifferingSamplesLine(modes).c_str(), stdout);
        std::fflush(stdout);
    }
    sampleLimitReported = true;
}

void CRenderer::SyncCamera(CCamera& camera) {
    if (cameraCopy == camera) return;
    cameraCopy = camera;
    RefillPerSceneBuffer(perSceneBuffer, cameraCopy, lightCopy);
    ++perSceneUploads;
    objectBuffers.MarkAllDirty();
}

void CRenderer::SyncLight(const CLight& light) {
    if (lightCopy == light) return;
    lightCopy = light;
    RefillPerSceneBuffer(perSceneBuffer, cameraCopy, lightCopy);
    ++perSceneUploads;
    objectBuffers.MarkAllDirty();
}

int CRenderer::BuildVisibleList(CSceneStore& store, CCamera& camera, const CLight& light, int cullingMode) {
    const double start = Seconds();
    lastCullingMode = cullingMode;
    visibleObjects.clear();
    SyncCamera(camera);
    SyncLight(light);
    const CullingView frame = MakeCullingView(camera, cullingMode);
    int kept = 0;
    {
        std::lock_guard lock(store.sceneMutex);
        kept = SelectVisible(store.nodes, frame, visibleObjects);
    }
    frameStats.AddCullingTime(Seconds() - start);
    return kept;
}

void CRenderer::BuildVisibleList() { nodesVisible = BuildVisibleList(sceneStore, camera, light, cullingMode); }

void CRenderer::DrawScene() {
    glDepthFunc(GL_LESS);
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    CShaderProgram& program = programs[DirectLight];
    glUseProgram(program.program);
    program.SetUniform("tex", 0);
    glBindBufferBase(GL_UNIFORM_BUFFER, 0, perSceneBuffer);

    CResourceManager& resources = CResourceManager::Instance();
    const Mat4 view = cameraCopy.UpdateView();
    PassUploader uploader(view, perObjectUploads);
    for (const CSceneObject& object : visibleObjects) {
        glBindBufferBase(GL_UNIFORM_BUFFER, 1, objectBuffers.Prepare(object, uploader));
        const auto texture = std::size_t(unsigned(object.textureIndex));
        if (texture < resources.textures.size() && resources.textures[texture])
            resources.textures[texture]->Bind(GL_TEXTURE0);
        const auto meshIndex = std::size_t(unsigned(object.meshIndex));
        if (meshIndex < resources.meshes.size() && resources.meshes[meshIndex] &&
            resources.meshes[meshIndex]->vertexCount != 0) {
            const CMesh& mesh = *resources.meshes[meshIndex];
            glBindVertexArray(mesh.vao);
            glDrawArrays(GL_TRIANGLES, 0, mesh.vertexCount);
            glBindVertexArray(0);
        }
    }
}

void CRenderer::DrawFrame() {
    RenderFrame();
    SwapBuffers();
}

void CRenderer::RenderFrame() {
    RenderScene();
    PostProcess();
}

void CRenderer::RenderScene() {
    frameStats.OnFrameStart(Seconds(), msaaMode, lastCullingMode);
    const CFrameBuffer& target = msaaFrameBuffers[std::size_t(msaaMode)];
    glBindFramebuffer(GL_FRAMEBUFFER, target.framebuffer);
    glViewport(0, 0, target.width, target.height);
    glEnable(GL_MULTISAMPLE);
    DrawSkybox();
    DrawScene();
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    ResolveMultisample();
}

void CRenderer::SwapBuffers() {
    if (!screenshotPath.empty()) {
        SaveScreenshot(screenshotPath, windowWidth, windowHeight);
        screenshotPath.clear();
    }
    glutSwapBuffers();
}
