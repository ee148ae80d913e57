#include "scene/submission_parts.h"

bool SubmissionParts::AfterDraw(long long triangles) {
    if (partTriangles <= 0) return false;
    inPart += triangles > 0 ? triangles : 0;
    if (inPart < partTriangles) return false;
    inPart = 0;
    // Doubling stays far from overflow: a frame's triangles are well within it.
    if (partTriangles < (1ll << 40)) partTriangles *= 2;
    return true;
}
