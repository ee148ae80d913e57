/*
 * Takes a frame from culling to the window: BuildVisibleList fills visibleObjects, RenderScene
 * draws them and the sky into a framebuffer and resolves it if multisampled, PostProcess follows,
 * and SwapBuffers presents the result. cameraCopy and lightCopy hold what the per-scene buffer was
 * last filled from, so the Sync methods can skip needless uploads. Init has to run first with a
 * current GL context, then Reshape to create the framebuffers, and the visible list has to be
 * filled before the frame that draws it.
 */
#include "render/renderer.h"

#include "app/scene_scale.h"
#include "app/screenshot.h"
#include "app/texture_sampling.h"
#include "culling/culling.h"
#include "culling/sample_coverage.h"
#include "effects/msaa_report.h"
#include "platform/platform.h"
#include "resources/resource_manager.h"
#include "scene/draw_order.h"
#include "scene/submission_parts.h"
#include "shader/uniform_buffers.h"

#include <GL/freeglut.h>

#include <algorithm>
#include <cmath>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

// The steady clock does not jump when the system time is set; its origin is arbitrary, so only
// differences between two readings mean anything.
double Seconds() { return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count(); }

}  // namespace

void CRenderer::BuildPrograms(int programCount) {
    for (int i = 0; i < programCount && i < ProgramCount; ++i) {
        const std::string base = std::string("SHADERS/") + kProgramNames[i];
        programs[i].LoadVertexShader(base + ".vsh");
        programs[i].LoadFragmentShader(base + ".fsh");
        programs[i].Link();
    }
    // The offsets that DrawScene gives to glBindBufferRange must be multiples of this value.
    GLint alignment = 1;
    glGetIntegerv(GL_UNIFORM_BUFFER_OFFSET_ALIGNMENT, &alignment);
    blockAlignment = std::max(alignment, 1);
    const GLuint program = programs[DirectLight].program;
    // With no program, or no such block in it, blockBytes stays 0 and blocksPerDraw becomes 1.
    // Otherwise the array length follows from the linked shader: a block with room for 64 entries
    // gives 64 objects a draw.
    const GLuint block = program != 0 ? glGetUniformBlockIndex(program, "PerObjectBlock") : GL_INVALID_INDEX;
    GLint blockBytes = 0;
    if (block != GL_INVALID_INDEX) glGetActiveUniformBlockiv(program, block, GL_UNIFORM_BLOCK_DATA_SIZE, &blockBytes);
    // A shader with a single block still works: one object a draw.
    blocksPerDraw = std::max(1, blockBytes / int(sizeof(PerObjectBlock)));
}

// A smaller start than Init: the first program and the per-scene buffer, without sky, screen quad
// or landscape. The light is copied first because the buffer is created from lightCopy.
void CRenderer::InitDirectLight(const CLight& light) {
    lightCopy = light;
    BuildPrograms(1);
    perSceneBuffer = CreatePerSceneBuffer(cameraCopy, lightCopy);
    ++perSceneUploads;
}

void CRenderer::Init(int programCount) {
    BuildPrograms(programCount);
    // glGetString returns null on an error, so an empty name stands in for it.
    const auto* glRenderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    firstPartTriangles = IsSoftwareRasterizer(glRenderer ? glRenderer : "") ? kFirstPartTriangles : 0;
    CResourceManager& resources = CResourceManager::Instance();
    skyboxMeshIndex = resources.GetMesh(kSkyboxMesh);
    skyboxTextureIndex = resources.GetCubeTexture(kSkyboxTexture);
    screenQuad.Create();
    landscape.Create();
    msaaMode = 3;
    postMode = 0;
    perSceneBuffer = CreatePerSceneBuffer(cameraCopy, lightCopy);
    ++perSceneUploads;
    sampleLimit = MultisampleLimit();
}

// The mode must be a valid index into kModeSamples. Under a driver limit of 4, a mode that asks
// for 8 samples gets 4.
int CRenderer::SamplesOfMode(int mode) const { return std::min(kModeSamples[std::size_t(mode)], sampleLimit); }

void CRenderer::Reshape(int width, int height) {
    // Said once, at the first reshape, so that the start-up log keeps its order.
    if (!sampleLimitReported && sampleLimit < kModeSamples.back()) {
        std::printf("MSAA: the driver allows at most %i samples; larger modes use %i\n", sampleLimit, sampleLimit);
        std::fflush(stdout);
    }

    windowWidth = width;
    windowHeight = height;
    const int sceneWidth = ScaledSize(width, sceneScale), sceneHeight = ScaledSize(height, sceneScale);
    for (std::size_t mode = 0; mode < msaaFrameBuffers.size(); ++mode)
        msaaFrameBuffers[mode].Create(sceneWidth, sceneHeight, SamplesOfMode(int(mode)));
    // Halves are rounded up, so an odd size keeps its last column or row and a size of 1 does not
    // become 0: 801 gives 401.
    const int blurWidth = blurAtHalfSize ? (sceneWidth + 1) / 2 : sceneWidth;
    const int blurHeight = blurAtHalfSize ? (sceneHeight + 1) / 2 : sceneHeight;
    // Buffer 0 receives the scene and keeps the scene's size; the others take the blur size.
    for (std::size_t i = 0; i < postFrameBuffersUsed && i < postFrameBuffers.size(); ++i) {
        if (i == 0)
            postFrameBuffers[i].Create(sceneWidth, sceneHeight, 1);
        else
            postFrameBuffers[i].Create(blurWidth, blurHeight, 1);
    }
    // Only the whole chain blends, and only a reduced scale stretches.
    if (postFrameBuffersUsed == kPostFrameBuffers && (sceneWidth != width || sceneHeight != height))
        blendFrameBuffer.Create(sceneWidth, sceneHeight, 1);

    // This has to wait until the framebuffers have been created, because the sample counts it
    // compares are read from them.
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

void CRenderer::SetSceneScale(float scale) {
    if (scale == sceneScale) return;
    sceneScale = scale;
    // Before the first Reshape there is no window size to work with, so the scale is just stored
    // and that first call applies it.
    if (windowWidth > 0 && windowHeight > 0) Reshape(windowWidth, windowHeight);
}

void CRenderer::SyncCamera(CCamera& camera) {
    // An unchanged camera costs no upload. After a change the copy is made first, since the refill
    // reads cameraCopy, and the object blocks are marked dirty because they contain modelView,
    // which depends on the camera.
    if (cameraCopy == camera) return;
    cameraCopy = camera;
    RefillPerSceneBuffer(perSceneBuffer, cameraCopy, lightCopy);
    ++perSceneUploads;
    objectBlocks.MarkAllDirty();
}

void CRenderer::SyncLight(const CLight& light) {
    if (lightCopy == light) return;
    lightCopy = light;
    RefillPerSceneBuffer(perSceneBuffer, cameraCopy, lightCopy);
    ++perSceneUploads;
    objectBlocks.MarkAllDirty();
}

// Returns the renderer's own list, emptied, for the caller to fill before the next frame is
// rendered. The culling mode is remembered because RenderScene passes it to the frame statistics.
std::vector<CSceneObject>& CRenderer::RestartVisibleList(CCamera& camera, const CLight& light, int cullingMode) {
    lastCullingMode = cullingMode;
    visibleObjects.clear();
    SyncCamera(camera);
    SyncLight(light);
    return visibleObjects;
}

int CRenderer::BuildVisibleList(CSceneStore& store, CCamera& camera, const CLight& light, int cullingMode) {
    const double start = Seconds();
    RestartVisibleList(camera, light, cullingMode);
    const CullingView frame = MakeCullingView(camera, cullingMode);
    int kept = 0;
    {
        // The lock covers just the selection from store.nodes; the steps after it work on
        // visibleObjects, so other users of the scene are not held up by them.
        MutexLock lock(store.sceneMutex);
        kept = SelectVisible(store.nodes, frame, visibleObjects);
    }
    LeaveOutHiddenObjects(frame);
    // The time includes the camera and light sync and any wait for sceneMutex. It stays pending in
    // frameStats until RenderScene starts the frame.
    frameStats.AddCullingTime(Seconds() - start);
    // This is the count from SelectVisible, taken before LeaveOutHiddenObjects ran, so it does not
    // reflect the objects hidden by others.
    return kept;
}

void CRenderer::LeaveOutHiddenObjects(const CullingView& frame) {
    if (!leaveOutHiddenObjects || frame.cullingMode != kCullingNodes) return;
    const CResourceManager& resources = CResourceManager::Instance();
    // The catalogue only appends, each mesh whole before it is listed: only
    // the meshes new since the last frame need their boxes taken.
    for (std::size_t i = meshBoxes.size(); i < resources.meshes.size(); ++i) {
        const CMesh* mesh = resources.meshes[i].get();
        // meshBoxes runs parallel to resources.meshes. A null or empty mesh still gets a default
        // entry, or the boxes of all later meshes would sit at the wrong index.
        meshBoxes.push_back(mesh && mesh->vertexCount != 0 ? MeshBoxes{mesh->bounds, mesh->solidBox} : MeshBoxes{});
    }
    objectsHidden += (long long)LeaveOutHidden(visibleObjects, frame.projectionView, meshBoxes, occlusion);
}

// Describes the framebuffer and viewport bound at the moment of the call, so both must be set for
// the scene's target first, as RenderScene does.
SamplePattern CRenderer::BoundSamplePattern() const {
    GLint viewport[4] = {0, 0, 1, 1};
    glGetIntegerv(GL_VIEWPORT, viewport);
    GLint subpixelBits = 4, sampleCount = 0;
    glGetIntegerv(GL_SUBPIXEL_BITS, &subpixelBits);
    glGetIntegerv(GL_SAMPLES, &sampleCount);
    SamplePattern pattern = SamplePattern::Centre(float(viewport[0]), float(viewport[1]), float(viewport[2]),
                                                  float(viewport[3]), subpixelBits);
    // If GL_SAMPLES is 0 the loop adds nothing and the pixel centre set above is the whole
    // pattern.
    for (GLint i = 0; i < sampleCount; ++i) {
        GLfloat position[2] = {0.5f, 0.5f};
        glGetMultisamplefv(GL_SAMPLE_POSITION, GLuint(i), position);
        pattern.AddPoint(position[0], position[1]);
    }
    return pattern;
}

void CRenderer::SetFog(CShaderProgram& program, const Mat4& view) {
    // The far plane's distance, read back from the projection.
    const float farPlane = cameraCopy.projection.m[3][2] / (cameraCopy.projection.m[2][2] + 1.0f);
    // For a perspective with near 1 and far 101, m[2][2] is -1.02 and m[3][2] is -2.02, so
    // farPlane is -2.02 / -0.02 = 101. A projection that leads to a division by zero gives
    // infinity or NaN, which fails these tests, and the fog distances become 0.
    const bool on = fogOn && skyboxTextureIndex >= 0 && farPlane > 0.0f && std::isfinite(farPlane);
    program.SetUniform("fog", Vec4{on ? farPlane * kFogStart : 0.0f, on ? farPlane * kFogFull : 0.0f, 0.0f, 0.0f});
    // The view's rotation is orthonormal: its transpose turns eye space back into the world's.
    Mat4 eyeToWorld = Mat4::Identity();
    for (int c = 0; c < 3; ++c)
        for (int r = 0; r < 3; ++r) eyeToWorld.m[c][r] = view.m[r][c];
    program.SetUniform("eyeToWorld", eyeToWorld);
    program.SetUniform("sky", 1);
    CResourceManager& resources = CResourceManager::Instance();
    if (skyboxTextureIndex >= 0 && std::size_t(skyboxTextureIndex) < resources.cubeTextures.size())
        resources.cubeTextures[std::size_t(skyboxTextureIndex)]->Bind(GL_TEXTURE1);
    // Leaves unit 0 active again, whichever unit the sky's binding selected; the object textures
    // go there.
    glActiveTexture(GL_TEXTURE0);
}

// Prepares the blocks and drops objects that no sample can show, sorts the rest, picks mesh
// levels, groups them into batches, uploads all blocks together and issues one instanced draw a
// batch. drawnObjects, drawnBlocks and drawLevels are parallel arrays: a step that drops or
// reorders entries must treat them alike.
void CRenderer::DrawScene() {
    glDepthFunc(GL_LESS);
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    CShaderProgram& program = programs[DirectLight];
    glUseProgram(program.program);
    program.SetUniform("tex", 0);
    glBindBufferBase(GL_UNIFORM_BUFFER, 0, perSceneBuffer);

    const Mat4 view = cameraCopy.UpdateView();
    const Mat4 projection = cameraCopy.GetProjection();
    SetFog(program, view);
    const SamplePattern samples = leaveOutObjectsUnderSamples ? BoundSamplePattern() : SamplePattern{};
    CResourceManager& resources = CResourceManager::Instance();
    // Every visible object's block is prepared, drawn or not, so that the
    // block counts do not depend on the window's size.
    drawnObjects.clear();
    drawnBlocks.clear();
    for (const CSceneObject& object : visibleObjects) {
        const PerObjectBlock& block = objectBlocks.Prepare(object, view);
        // The cast turns a negative index into a huge one, -1 into 4294967295, so the single
        // comparison with the size rejects it too.
        const auto meshIndex = std::size_t(unsigned(object.meshIndex));
        const CMesh* mesh = meshIndex < resources.meshes.size() ? resources.meshes[meshIndex].get() : nullptr;
        if (leaveOutObjectsUnderSamples && mesh && !mesh->bounds.empty &&
            BoxMissesEverySample(projection * block.modelView, mesh->bounds.min, mesh->bounds.max, samples)) {
            ++objectsUnderSamples;
            continue;
        }
        drawnObjects.push_back(object);
        // The pointer is read again for sorting, level choice and the copy below, so blocks
        // already returned must stay where they are while further ones are prepared.
        drawnBlocks.push_back(&block);
    }
    if (drawNearToFar) {
        eyeDistances.clear();
        for (const PerObjectBlock* block : drawnBlocks) eyeDistances.push_back(EyeDistanceSquared(block->modelView));
        NearToFarOrder(eyeDistances, drawOrder);
        sortedObjects.clear();
        sortedBlocks.clear();
        for (std::size_t i : drawOrder) {
            sortedObjects.push_back(drawnObjects[i]);
            sortedBlocks.push_back(drawnBlocks[i]);
        }
        // Swapping instead of copying lets both pairs of vectors keep their storage for the next
        // frame.
        drawnObjects.swap(sortedObjects);
        drawnBlocks.swap(sortedBlocks);
    }
    // Levels are stored by position, so they are chosen after the sort, and before LayOut, which
    // takes them.
    ChooseLevels(projection);
    batcher.LayOut(drawnObjects, blocksPerDraw, sizeof(PerObjectBlock), std::size_t(blockAlignment), drawLevels);
    // Zeroing the buffer gives the gaps between batches a fixed content. Upload compares these
    // bytes with the last ones written, and leftovers in a gap would make equal frames look
    // different.
    frameBlockBytes.assign(batcher.bytes, 0);
    for (std::size_t i = 0; i < drawnObjects.size(); ++i)
        std::memcpy(frameBlockBytes.data() + batcher.offsets[i], drawnBlocks[i], sizeof(PerObjectBlock));
    objectBlocks.EndPass();
    perObjectUploads = objectBlocks.Created() + objectBlocks.Refilled();
    // With no batch, back() below would be undefined. The landscape is still drawn, but the frame
    // adds no scene counts.
    if (batcher.batches.empty()) return DrawLandscape(view);

    // Every draw binds a whole array's window, so the buffer reaches past the last draw's start by one window.
    const std::size_t window = std::size_t(blocksPerDraw) * sizeof(PerObjectBlock);
    // If the last batch starts at 1024 and a window is 4096 bytes, the buffer gets at least 5120
    // bytes, even when that batch holds a single block.
    frameBlocks.Upload(frameBlockBytes, batcher.batches.back().offset + window);
    long long draws = 0, triangles = 0;
    SubmissionParts parts(firstPartTriangles);
    for (const DrawBatch& batch : batcher.batches) {
        glBindBufferRange(GL_UNIFORM_BUFFER, kPerObjectBinding, frameBlocks.Name(), GLintptr(batch.offset),
                          GLsizeiptr(window));
        const auto texture = std::size_t(unsigned(batch.textureIndex));
        if (texture < resources.textures.size() && resources.textures[texture])
            resources.textures[texture]->Bind(GL_TEXTURE0);
        const auto meshIndex = std::size_t(unsigned(batch.meshIndex));
        if (meshIndex < resources.meshes.size() && resources.meshes[meshIndex] &&
            resources.meshes[meshIndex]->vertexCount != 0) {
            const CMesh& mesh = *resources.meshes[meshIndex];
            const auto level = std::size_t(batch.level);
            long long drawn = 0;
            // A mesh without indices, or without the chosen level, is drawn whole from its plain
            // vertex array instead.
            if (drawIndexed && mesh.indexedVao != 0 && level < mesh.levels.size()) {
                const MeshLevel& indices = mesh.levels[level];
                glBindVertexArray(mesh.indexedVao);
                // The offset is in bytes, 4 to a 32-bit index: a firstIndex of 300 becomes 1200.
                glDrawElementsInstanced(GL_TRIANGLES, GLsizei(indices.indexCount), GL_UNSIGNED_INT,
                                        reinterpret_cast<const void*>(std::size_t(indices.firstIndex) * 4),
                                        batch.count);
                drawn = (long long)(indices.indexCount / 3) * batch.count;
            } else {
                glBindVertexArray(mesh.vao);
                glDrawArraysInstanced(GL_TRIANGLES, 0, mesh.vertexCount, batch.count);
                drawn = (long long)(mesh.vertexCount / 3) * batch.count;
            }
            triangles += drawn;
            ++draws;
            // The flush hands the draws issued so far to the driver, so work on them can begin
            // while the rest are still being submitted.
            if (parts.AfterDraw(drawn)) glFlush();
        }
    }
    frameStats.AddSceneCounts((long long)drawnObjects.size(), draws, triangles);
    glBindVertexArray(0);
    DrawLandscape(view);
}

void CRenderer::DrawLandscape(const Mat4& view) {
    // Last, so that the town in front of it saves its pixels the work.
    if (landscapeOn) landscape.Draw(view, cameraCopy.eye, blocksPerDraw);
}

void CRenderer::ChooseLevels(const Mat4& projection) {
    drawLevels.assign(drawnObjects.size(), 0);
    // Written as a negated comparison so that a NaN error also leaves all objects at level 0.
    if (!drawIndexed || !(levelPixelError > 0.0f)) return;
    CResourceManager& resources = CResourceManager::Instance();
    // Pixels per unit at distance 1, in the framebuffer drawn into.
    GLint viewport[4] = {0, 0, 0, 0};
    glGetIntegerv(GL_VIEWPORT, viewport);
    // m[1][1] scales eye-space height to clip space, which spans 2 units over the viewport, hence
    // the half. A height of 600 and an m[1][1] of 1.5 give 450 pixels a unit at distance 1, and 45
    // at distance 10.
    const float pixelsPerUnit = 0.5f * float(viewport[3]) * projection.m[1][1];
    for (std::size_t i = 0; i < drawnObjects.size(); ++i) {
        const auto meshIndex = std::size_t(unsigned(drawnObjects[i].meshIndex));
        const CMesh* mesh = meshIndex < resources.meshes.size() ? resources.meshes[meshIndex].get() : nullptr;
        if (!mesh || mesh->levels.size() < 2 || mesh->bounds.empty) continue;
        const Mat4& modelView = drawnBlocks[i]->modelView;
        // The longest of the three axis columns is taken as the scale. Rotation does not change
        // their lengths, and an object scaled by 1, 2 and 1 counts as 2, which favours the finer
        // level.
        float scale = 0.0f;
        for (int column = 0; column < 3; ++column)
            scale = std::max(scale, std::sqrt(modelView.m[column][0] * modelView.m[column][0] +
                                              modelView.m[column][1] * modelView.m[column][1] +
                                              modelView.m[column][2] * modelView.m[column][2]));
        const Vec3& far = mesh->bounds.max;
        const Vec3& near = mesh->bounds.min;
        // Radius of a sphere around the object's origin that holds the mesh's box. With corners
        // (-1, 0, 0) and (3, 4, 0) and a scale of 2 it is 2 * 5 = 10.
        const float reach =
            scale * std::sqrt(std::max(far.x * far.x, near.x * near.x) + std::max(far.y * far.y, near.y * near.y) +
                              std::max(far.z * far.z, near.z * near.z));
        // The nearest the surface can come to the eye.
        const float distance = std::sqrt(EyeDistanceSquared(modelView)) - reach;
        // The distance is zero or negative when the eye is inside that sphere, so ChooseMeshLevel
        // has to accept such values. Multiplying by scale turns pixels per eye-space unit into
        // pixels per mesh unit.
        drawLevels[i] = ChooseMeshLevel(mesh->levels, distance, pixelsPerUnit * scale, levelPixelError);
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
    // Comes before any pass: it takes in the pending culling time and sets the modes under which
    // this frame's scene counts are filed.
    frameStats.OnFrameStart(Seconds(), msaaMode, lastCullingMode);
    const CFrameBuffer& multisampled = msaaFrameBuffers[std::size_t(msaaMode)];
    // With one sample the resolve would be a copy: the scene goes straight to its target.
    const bool resolve = multisampled.samples > 1;
    const CFrameBuffer& target = resolve ? multisampled : postFrameBuffers[0];
    glBindFramebuffer(GL_FRAMEBUFFER, target.framebuffer);
    glViewport(0, 0, target.width, target.height);
    glEnable(GL_MULTISAMPLE);
    SetTownTextureAnisotropy(sampling.AnisotropyFor(multisampled.samples));
    if (skyAfterScene) {
        // The sky's depth test needs the far plane wherever the town does not reach.
        glEnable(GL_DEPTH_TEST);
        // Colour is not cleared here, since the sky drawn afterwards fills the pixels the scene
        // leaves open.
        glClear(GL_DEPTH_BUFFER_BIT);
        {
            // The enclosing braces end this scope before the sky's begins; two elapsed-time
            // queries cannot be active at once.
            PassScope timed(passTimer, frameStats, PassTimer::Scene);
            DrawScene();
        }
        PassScope timed(passTimer, frameStats, PassTimer::Sky);
        DrawSkybox();
        // The screen quad of the passes that follow faces the eye.
        glCullFace(GL_BACK);
    } else {
        {
            PassScope timed(passTimer, frameStats, PassTimer::Sky);
            DrawSkybox();
        }
        PassScope timed(passTimer, frameStats, PassTimer::Scene);
        DrawScene();
    }
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    if (!resolve) return;
    PassScope timed(passTimer, frameStats, PassTimer::Resolve);
    ResolveMultisample();
}

void CRenderer::SwapBuffers() {
    {
        // The status line, the screenshot and the copy to the window.
        PassScope timed(passTimer, frameStats, PassTimer::Present);
        // Drawn before the screenshot is taken, so a saved picture shows the status line as well.
        if (statusOverlay) statusOverlay->Draw(windowWidth, windowHeight);
        if (!screenshotPath.empty()) {
            SaveScreenshot(screenshotPath, windowWidth, windowHeight);
            screenshotPath.clear();
        }
        glutSwapBuffers();
    }
    // Stands outside the block so that the Present query has ended before EndFrame moves on to the
    // next slot of queries.
    passTimer.EndFrame(frameStats);
}
