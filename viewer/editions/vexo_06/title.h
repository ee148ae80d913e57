#pragma once
// vexo_06's window title.
#include <string>

// "vexo6: [%i FPS][количество обновлений буферов UBO = %i]", cut to fit.
std::string FormatTitle06(int framesPerSecond, int uboUpdateCount);
