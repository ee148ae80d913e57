#pragma once
// vexo_08's window title.
#include <array>
#include <string>
#include <string_view>

// 0-4 the anti-aliasing modes, 5-7 the post passes, 8-10 the culling modes (UTF-8).
inline constexpr std::array<std::string_view, 11> kTitleNames08 = {
    "MSAA off",
    "MSAA\u04452",
    "MSAA\u04454",
    "MSAA\u04458",
    "MSAA\u044516",
    "Normal",
    "Grey",
    "Sepia",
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
