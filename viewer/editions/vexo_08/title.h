#pragma once
// vexo_08's window title.
#include <array>
#include <string>
#include <string_view>

// Its post passes and culling modes by index (UTF-8); the anti-aliasing
// modes are the renderer's (kMsaaModeNames).
inline constexpr std::array<std::string_view, 3> kPostModeNames08 = {"Normal", "Grey", "Sepia"};
inline constexpr std::array<std::string_view, 3> kCullingModeNames08 = {
    "\u043e\u0442\u043a\u043b\u044e\u0447\u0435\u043d\u0430",
    "frustum-culling",
    "frustum-culling + LoD",
};

struct TitleState08 {
    int framesPerSecond = 0;
    int msaaMode = 0;
    int postMode = 0;
    int cullingMode = 0;
    int objectsVisible = 0;
    int objectsTotal = 0;
};

// "vexo8: [%i FPS] [%s] [%s] [оптимизация: %s][Объектов = %i / %i]", cut to fit.
std::string FormatTitle08(const TitleState08& state);
