#include "render/frame_block_buffer.h"

#include <algorithm>

bool FrameBlockBuffer::Upload(const std::vector<unsigned char>& blocks, std::size_t size) {
    size = std::max(size, blocks.size());
    if (buffer != 0 && size <= capacity && blocks == written) return false;
    if (buffer == 0) glGenBuffers(1, &buffer);
    glBindBuffer(GL_UNIFORM_BUFFER, buffer);
    // Respecifying the store each time lets the driver hand out fresh memory
    // instead of waiting for draws that still read the old blocks.
    if (size > capacity || size < capacity / 4) capacity = size + size / 2;
    glBufferData(GL_UNIFORM_BUFFER, GLsizeiptr(capacity), nullptr, GL_STREAM_DRAW);
    if (!blocks.empty()) glBufferSubData(GL_UNIFORM_BUFFER, 0, GLsizeiptr(blocks.size()), blocks.data());
    glBindBuffer(GL_UNIFORM_BUFFER, 0);
    written = blocks;
    ++writes;
    return true;
}
