#pragma once
#include <string>

// Saves the window's back buffer (framebuffer 0) as a PNG; prints a line and
// returns false when the file cannot be written.
bool SaveScreenshot(const std::string& path, int width, int height);
