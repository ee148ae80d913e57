#include "render/pass_timer.h"

#include "render/frame_stats.h"

void PassTimer::Begin(Pass pass) {
    if (!enabled) return;
    if (queries[0][0] == 0) glGenQueries(GLsizei(kFrames * PassCount), queries[0].data());
    // A query still unread from kFrames ago is dropped rather than waited for.
    pending[frame][pass] = true;
    glBeginQuery(GL_TIME_ELAPSED, queries[frame][pass]);
    open = true;
}

void PassTimer::End() {
    if (!open) return;
    glEndQuery(GL_TIME_ELAPSED);
    open = false;
}

void PassTimer::EndFrame(FrameStats& stats) {
    if (!enabled) return;
    frame = (frame + 1) % kFrames;
    // The slot about to be reused is the oldest: read what it holds.
    for (std::size_t pass = 0; pass < PassCount; ++pass) {
        if (!pending[frame][pass]) continue;
        pending[frame][pass] = false;
        GLuint available = 0;
        glGetQueryObjectuiv(queries[frame][pass], GL_QUERY_RESULT_AVAILABLE, &available);
        if (!available) continue;
        GLuint64 nanoseconds = 0;
        glGetQueryObjectui64v(queries[frame][pass], GL_QUERY_RESULT, &nanoseconds);
        // llvmpipe has answered a clock reading instead of an interval (seen
        // in the first frames): no pass takes a second.
        if (nanoseconds < 1000000000ull) stats.AddPassTime(kNames[pass], double(nanoseconds) / 1e6);
    }
}
