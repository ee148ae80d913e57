// The server's half-extent reader over a mesh file's bytes.
#include <sys/mman.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "model_catalogue.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // An anonymous in-memory file: nothing touches the disk.
    const int fd = memfd_create("mesh", 0);
    if (fd < 0) return -1;
    size_t done = 0;
    while (done < size) {
        const ssize_t n = write(fd, data + done, size - done);
        if (n <= 0) break;
        done += static_cast<size_t>(n);
    }
    const auto half = town::ReadMeshHalfExtents("/proc/self/fd/" + std::to_string(fd));
    close(fd);
    // Every axis starts from 0 and only grows (NaN never compares larger).
    if (!half) std::abort();
    for (float v : *half)
        if (!(v >= 0)) std::abort();
    return 0;
}
