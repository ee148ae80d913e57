#pragma once
// One uniform buffer for the per-object blocks of the frame being drawn. It
// is sized to the frame (grown, and shrunk when frames get much smaller), and
// rewritten only when the frame's blocks differ from the last ones written.
#include <GL/glew.h>

#include <cstddef>
#include <vector>

class FrameBlockBuffer {
public:
    // The buffer then holds blocks at its start and is at least size bytes
    // long; false when it already did, and nothing was written.
    bool Upload(const std::vector<unsigned char>& blocks, std::size_t size);
    GLuint Name() const { return buffer; }
    std::size_t Capacity() const { return capacity; }
    long long Writes() const { return writes; }

private:
    GLuint buffer = 0;
    std::size_t capacity = 0;
    std::vector<unsigned char> written;
    long long writes = 0;
};
