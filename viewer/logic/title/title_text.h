#pragma once
// The window title: its name table and formatting.
#include <array>
#include <string>
#include <string_view>

// Indices 0-4 name the anti-aliasing modes, 5-7 the culling modes (UTF-8).
inline constexpr std::array<std::string_view, 8> kTitleNames9 = {
    "MSAA off",        "MSAA\u04452",
    "MSAA\u04454",     "MSAA\u04458",
    "MSAA\u044516",    "\u043e\u0442\u043a\u043b\u044e\u0447\u0435\u043d\u0430",
    "frustum-culling", "frustum-culling + nodes",
};

// The longest title a window takes, in bytes.
inline constexpr size_t kMaxTitleBytes = 127;

// Cuts text to at most maxBytes without splitting a UTF-8 character.
std::string CutUtf8(std::string text, size_t maxBytes);

struct TitleState9 {
    int framesPerSecond = 0;
    int msaaMode = 0;
    int cullingMode = 0;
    int nodesVisible = 0;
    int nodesTotal = 0;
    int objectsVisible = 0;
    int objectsTotal = 0;
};

// "vexo9: [%i FPS] [%s][%s] [Узлов = %i / %i] [Объектов = %i / %i]", cut to fit.
std::string FormatTitle9(const TitleState9& state);
// A table entry, or "?" for an index outside the table.
std::string_view TitleName(std::string_view const* names, size_t count, int index);
