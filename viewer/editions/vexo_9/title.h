#pragma once
// vexo_9's window title.
#include <string>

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
