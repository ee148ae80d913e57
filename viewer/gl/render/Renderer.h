#pragma once
// The viewer's drawing object, one per process.
#include "camera/Camera.h"
#include "light/Light.h"
#include "shader/ShaderProgram.h"

#include <array>
#include <string>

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
        "DirectLight",         "SkyBox",
        "BoundingBox",         "SimplePostProcessing",
        "GreyPostProcessing",  "SepiaPostProcessing",
        "HorizontalGaussianBlur", "VerticalGaussianBlur",
        "DOF_PostProcessing",
    };
    static constexpr const char* kSkyboxMesh = "MESHES/box.obj";
    static constexpr const char* kSkyboxTexture = "TEXTURES/SkyBox/CloudyCrown_01_Midday/CloudyCrown_Midday";

    static CRenderer& Instance();

    std::array<CShaderProgram, ProgramCount> programs;
    int windowWidth = 0;
    int windowHeight = 0;
    CCamera cameraCopy;
    CLight lightCopy;
    GLuint perSceneBuffer = 0;
    int skyboxMeshIndex = -1;
    int skyboxTextureIndex = -1;
    int msaaMode = 3;
    // Set by the main loop for the frame whose pixels are to be saved.
    std::string screenshotPath;

    // Builds the first programCount programs, then asks for the sky's mesh and
    // cube texture and creates the PerSceneBlock buffer.
    void Init(int programCount = ProgramCount);
    void Reshape(int width, int height);
    void DrawFrame();
    // The objects the last culling pass kept.
    int VisibleObjectCount() const { return 0; }
    // Ends a frame: saves the pending screenshot from the back buffer, then swaps.
    void SwapBuffers();

private:
    CRenderer() = default;
};
