#pragma once
// The viewer's drawing object, made by the program that draws: culling, the scene pass with
// its per-object blocks in one buffer a frame, the multisample framebuffers,
// the sky and the post-processing chain.
#include "app/texture_sampling.h"
#include "camera/camera.h"
#include "culling/culling.h"
#include "culling/hidden_objects.h"
#include "culling/sample_coverage.h"
#include "effects/frame_buffer.h"
#include "effects/landscape_ground.h"
#include "effects/screen_quad.h"
#include "light/light.h"
#include "render/frame_block_buffer.h"
#include "render/frame_stats.h"
#include "render/pass_timer.h"
#include "scene/draw_batches.h"
#include "scene/object_block_cache.h"
#include "scene/scene_store.h"
#include "shader/shader_program.h"
#include "text/status_overlay.h"

#include <array>
#include <string>
#include <utility>
#include <vector>

class CRenderer {
public:
    // The programs, in the order they are built.
    enum Program {
        DirectLight,
        SkyBox,
        BoundingBox,
        SimplePostProcessing,
        GreyPostProcessing,
        SepiaPostProcessing,
        HorizontalGaussianBlur,
        VerticalGaussianBlur,
        DOF_PostProcessing,
        ProgramCount
    };
    static constexpr std::array<const char*, ProgramCount> kProgramNames = {
        "DirectLight",
        "SkyBox",
        "BoundingBox",
        "SimplePostProcessing",
        "GreyPostProcessing",
        "SepiaPostProcessing",
        "HorizontalGaussianBlur",
        "VerticalGaussianBlur",
        "DOF_PostProcessing",
    };
    static constexpr const char* kSkyboxMesh = "MESHES/box.obj";
    static constexpr const char* kSkyboxTexture = "TEXTURES/SkyBox/CloudyCrown_01_Midday/CloudyCrown_Midday";
    // Samples of the anti-aliasing modes off, x2, x4, x8, x16 (the last never selected).
    static constexpr std::array<int, 5> kModeSamples = {1, 2, 4, 8, 16};
    // Single-sample targets of the post-processing chain: the sharp picture and
    // the two blur passes'.
    static constexpr std::size_t kPostFrameBuffers = 3;

    CRenderer() = default;
    CRenderer(const CRenderer&) = delete;
    CRenderer& operator=(const CRenderer&) = delete;

    // The modes the keyboard cycles and the title shows.
    int msaaMode = 3;
    // vexo_08's single post pass: 0 SimplePostProcessing, 1 Grey, 2 Sepia.
    int postMode = 0;
    // Filtering of town textures by the sample count of the frame's mode.
    SamplingChoice sampling;
    // vexo_9's depth of field (key '4', --no-dof) and the distance it focuses
    // at; 0 lets the shader focus on the depth under the screen's centre.
    bool depthOfField = true;
    float focusDistance = 0.0f;
    float farBlur = 1.0f;  // how much blur behind the focus is kept
    // Distance fog into the sky, from kFogStart to kFogFull of the far plane.
    bool fogOn = true;
    // The grass beyond the town, drawn after the town's objects; the viewers
    // turn it on (a test scene of a few objects has none).
    bool landscapeOn = false;
    static constexpr float kFogStart = 0.25f;
    static constexpr float kFogFull = 0.97f;
    // Off only to compare: the same pixels, every object handed to the driver.
    bool leaveOutObjectsUnderSamples = true;
    // Off only to compare: in the nodes-and-objects culling mode, objects hidden
    // behind the nearest buildings are left out of the list.
    bool leaveOutHiddenObjects = true;
    // Off only to compare: objects in the batches' first-seen order instead of nearest first.
    bool drawNearToFar = true;
    // Triangles in the scene pass's first part (see SubmissionParts); 0: one
    // part. Init sets it for a software rasterizer only: graphics hardware
    // starts on each draw as it comes.
    long long firstPartTriangles = 0;
    static constexpr long long kFirstPartTriangles = 1000;
    // Off only to compare: the sky drawn first over the whole frame, as a
    // clear, instead of after the scene where nothing else was drawn.
    bool skyAfterScene = true;
    // Whether the resolve copies the scene's depth as well as its colour: only
    // vexo_9's depth of field reads it.
    bool resolveDepth = true;
    // Depth of field reads the multisample depth's first sample itself, and
    // the resolve leaves depth alone; off to compare (depth resolved and read
    // from the chain's first buffer).
    bool depthOfFieldReadsSamples = true;
    // The blur passes drawn at half the sharp picture's width and height (their
    // taps keep the spread in the picture's pixels); off to compare, or for a
    // blur at the whole size. Set before a Reshape.
    bool blurAtHalfSize = true;
    // Off only to compare: the OBJ's corners as they are, unindexed, in file order.
    bool drawIndexed = true;
    // A distant object takes its mesh's simplest level whose departure from
    // the full mesh spans at most this many pixels (0: always the full mesh).
    float levelPixelError = 1.0f;

    // Builds the first programCount programs, then asks for the sky's mesh and
    // cube texture, creates the screen quad and the PerSceneBlock buffer.
    void Init(int programCount = ProgramCount);
    // The DirectLight program and the PerSceneBlock buffer of light only (vexo_06).
    void InitDirectLight(const CLight& light);
    // Single-sample buffers Reshape creates: vexo_9's chain needs three, a
    // single pass only the resolve target. Set before the first Reshape.
    void SetPostFrameBuffersUsed(std::size_t count) { postFrameBuffersUsed = count; }
    void Reshape(int width, int height);
    // The share of the window's size the framebuffers take (1: all of it); a
    // change re-creates them. The chain's last pass stretches the picture.
    void SetSceneScale(float scale);
    float SceneScale() const { return sceneScale; }
    // The window's size alone, for a frame drawn without framebuffers.
    void SetWindowSize(int width, int height) {
        windowWidth = width;
        windowHeight = height;
    }

    // The frame's copies of camera and light; a change refills the PerSceneBlock
    // and marks every object's block dirty.
    void SyncCamera(CCamera& camera);
    void SyncLight(const CLight& light);
    // Empties and refills visibleObjects from the store; returns the nodes kept.
    int BuildVisibleList(CSceneStore& store, CCamera& camera, const CLight& light, int cullingMode);
    // For an edition that culls its own way: camera and light synced, the list
    // emptied for the caller to fill before the frame is drawn.
    std::vector<CSceneObject>& RestartVisibleList(CCamera& camera, const CLight& light, int cullingMode);
    // The occlusion filter over the list just built (only in frame's mode kCullingNodes).
    void LeaveOutHiddenObjects(const CullingView& frame);

    // Sky, scene, resolve, post-processing and the buffer swap.
    void DrawFrame();
    // All of DrawFrame but the swap: the picture is left in the back buffer.
    void RenderFrame();
    // Scene and sky into the multisample framebuffer, resolved into
    // postFrameBuffers[0]; with one sample, drawn there directly.
    void RenderScene();
    void DrawSkybox();
    void DrawScene();
    void ResolveMultisample();
    void PostProcess();
    // Drawn over every finished picture before the swap (and the screenshot).
    void SetOverlay(StatusOverlay* overlay) { statusOverlay = overlay; }
    // The frame whose SwapBuffers comes next is saved to path first.
    void SaveNextFrame(std::string path) { screenshotPath = std::move(path); }
    // Ends a frame: saves the pending screenshot from the back buffer, then swaps.
    void SwapBuffers();

    CShaderProgram& ShaderProgram(Program which) { return programs[std::size_t(which)]; }
    CScreenQuad& ScreenQuad() { return screenQuad; }
    FrameStats& Stats() { return frameStats; }
    PassTimer& Timer() { return passTimer; }
    int WindowWidth() const { return windowWidth; }
    int WindowHeight() const { return windowHeight; }
    const CCamera& CameraCopy() const { return cameraCopy; }
    GLuint PerSceneBuffer() const { return perSceneBuffer; }
    const std::vector<CSceneObject>& VisibleObjects() const { return visibleObjects; }
    int VisibleObjectCount() const { return int(visibleObjects.size()); }
    const CFrameBuffer& MsaaFrameBuffer(std::size_t mode) const { return msaaFrameBuffers[mode]; }
    const CFrameBuffer& PostFrameBuffer(std::size_t index) const { return postFrameBuffers[index]; }
    // Where depth of field blends at a reduced scene scale, before the stretch to the window.
    const CFrameBuffer& BlendFrameBuffer() const { return blendFrameBuffer; }
    // Samples the framebuffer of a mode takes on this driver.
    int SamplesOfMode(int mode) const;
    int SampleLimit() const { return sampleLimit; }
    int BlocksPerDraw() const { return blocksPerDraw; }
    const DrawBatcher& Batcher() const { return batcher; }
    const ObjectBlockCache& ObjectBlocks() const { return objectBlocks; }
    const FrameBlockBuffer& FrameBlocks() const { return frameBlocks; }
    long long PerObjectUploads() const { return perObjectUploads; }
    long long PerSceneUploads() const { return perSceneUploads; }
    long long ObjectsUnderSamples() const { return objectsUnderSamples; }
    long long ObjectsHidden() const { return objectsHidden; }
    const OcclusionBuffer& Occlusion() const { return occlusion; }

private:
    void BuildPrograms(int programCount);
    // drawLevels for drawnObjects: each one's mesh level by its distance.
    void ChooseLevels(const Mat4& projection);
    // The DirectLight program's fog: its distances, the sky and the turn back to the world.
    void SetFog(CShaderProgram& program, const Mat4& view);
    void DrawLandscape(const Mat4& view);
    // The bound framebuffer's sample positions and the viewport.
    SamplePattern BoundSamplePattern() const;

    std::array<CShaderProgram, ProgramCount> programs;
    int windowWidth = 0;
    int windowHeight = 0;
    float sceneScale = 1.0f;
    CCamera cameraCopy;
    CLight lightCopy;
    std::vector<CSceneObject> visibleObjects;
    // Blocks of the objects drawn last frame, and the frame's buffer that
    // holds them for the instanced draws; nothing is kept per object beyond that.
    ObjectBlockCache objectBlocks;
    FrameBlockBuffer frameBlocks;
    DrawBatcher batcher;
    // Objects one draw may take (the shader's block array) and the offset
    // alignment of a range binding, read once the programs are built.
    int blocksPerDraw = 1;
    int blockAlignment = 1;
    GLuint perSceneBuffer = 0;
    int skyboxMeshIndex = -1;
    int skyboxTextureIndex = -1;
    std::array<CFrameBuffer, kModeSamples.size()> msaaFrameBuffers;
    std::array<CFrameBuffer, kPostFrameBuffers> postFrameBuffers;
    std::size_t postFrameBuffersUsed = kPostFrameBuffers;
    CFrameBuffer blendFrameBuffer;
    CScreenQuad screenQuad;
    CLandscapeGround landscape;
    // The driver's sample limit, read by Init; modes above it use it instead.
    int sampleLimit = 1;
    StatusOverlay* statusOverlay = nullptr;
    // Set by the main loop for the frame whose pixels are to be saved.
    std::string screenshotPath;
    FrameStats frameStats;
    PassTimer passTimer;
    int lastCullingMode = 0;  // of the last culling pass, for the statistics
    // PerObjectBlocks computed: for an object first drawn, or drawn again after
    // it or the camera changed.
    long long perObjectUploads = 0;
    // Visible objects the scene pass left out because no sample of the
    // framebuffer lies within their projected box.
    long long objectsUnderSamples = 0;
    // Coarse on purpose: it is filled and read on the drawing thread every frame.
    OcclusionBuffer occlusion{256, 128};
    std::vector<MeshBoxes> meshBoxes;
    long long objectsHidden = 0;
    // PerSceneBlock creations and refills.
    long long perSceneUploads = 0;
    bool sampleLimitReported = false;
    std::vector<unsigned char> frameBlockBytes;
    // The frame's objects that reach the driver, and their blocks.
    std::vector<CSceneObject> drawnObjects;
    std::vector<const PerObjectBlock*> drawnBlocks;
    // The same nearest first, and what sorts them.
    std::vector<CSceneObject> sortedObjects;
    std::vector<const PerObjectBlock*> sortedBlocks;
    std::vector<float> eyeDistances;
    std::vector<int> drawLevels;
    std::vector<std::size_t> drawOrder;
};
