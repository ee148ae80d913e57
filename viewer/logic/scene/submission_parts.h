#pragma once
// Where the scene pass hands its draws over to the driver. A software
// rasterizer's threads start on the triangles only once they are flushed,
// while the calling thread runs the vertex stage and bins them: in parts, the
// threads shade the near objects while the far ones are still being set up.
// The first part is small, so that they start soon; each next one is twice
// as large, since every part ends in a wait for the slowest thread's tile.

// Counts the triangles drawn since the last flush.
class SubmissionParts {
public:
    // firstTriangles 0: the pass is one part (the driver's own flushes only).
    explicit SubmissionParts(long long firstTriangles) : partTriangles(firstTriangles) {}
    // A draw of this many triangles was issued: true when a part ends with it.
    bool AfterDraw(long long triangles);

private:
    long long partTriangles;
    long long inPart = 0;
};
