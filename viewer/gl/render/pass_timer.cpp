#include "render/pass_timer.h"

#include "render/frame_stats.h"

#include <chrono>

namespace {

double Seconds() { return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count(); }

}  // namespace

void PassTimer::Begin(Pass pass) {
    if (!enabled) return;
    if (queries[0][0] == 0) glGenQueries(GLsizei(kFrames * PassCount), queries[0].data());
    // A query still unread from kFrames ago is dropped rather than waited for.
    pending[frame][pass] = true;
    if (finish) {
        glFinish();
        openSeconds = Seconds();
    }
    glBeginQuery(GL_TIME_ELAPSED, queries[frame][pass]);
    open = true;
    openPass = pass;
}

void PassTimer::End(FrameStats& stats) {
    if (!open) return;
    glEndQuery(GL_TIME_ELAPSED);
    open = false;
    if (!finish) return;
    glFinish();
    stats.AddPassWallTime(kNames[openPass], (Seconds() - openSeconds) * 1000.0);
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
