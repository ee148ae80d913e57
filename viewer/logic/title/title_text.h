#pragma once
// What every window title shares: the renderer's mode names, the name lookup
// and the cut to the longest title a window takes.
#include <array>
#include <string>
#include <string_view>

// The renderer's anti-aliasing modes by msaaMode (UTF-8); the frame
// statistics label their series with them too.
inline constexpr std::array<std::string_view, 5> kMsaaModeNames = {
    "MSAA off", "MSAA\u04452", "MSAA\u04454", "MSAA\u04458", "MSAA\u044516",
};

// The renderer's culling modes by cullingMode (UTF-8).
inline constexpr std::array<std::string_view, 3> kCullingModeNames = {
    "\u043e\u0442\u043a\u043b\u044e\u0447\u0435\u043d\u0430",
    "frustum-culling",
    "frustum-culling + nodes",
};

// The longest title a window takes, in bytes.
inline constexpr size_t kMaxTitleBytes = 127;

// Cuts text to at most maxBytes without splitting a UTF-8 character.
std::string CutUtf8(std::string text, size_t maxBytes);

// A table entry, or "?" for an index outside the table.
std::string_view TitleName(std::string_view const* names, size_t count, int index);
