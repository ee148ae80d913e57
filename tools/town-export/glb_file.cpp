#include "glb_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <sstream>

namespace {

// Fixed storage a signal handler can read without allocating.
char pendingPath[4096] = "";

bool WriteAll(int fd, const std::string& bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

}  // namespace

const char* PendingTemporaryFile() { return pendingPath; }

bool WriteGlbAtomically(const tinygltf::Model& model, const std::string& path, std::string& error) {
    std::ostringstream out;
    tinygltf::TinyGLTF writer;
    if (!writer.WriteGltfSceneToStream(&model, out, false, true)) {
        error = "the glTF document could not be serialised";
        return false;
    }
    const std::string bytes = std::move(out).str();

    std::string pattern = path + ".XXXXXX";
    if (pattern.size() >= sizeof pendingPath) {
        error = "the output path is too long";
        return false;
    }
    const int fd = mkstemp(pattern.data());
    if (fd < 0) {
        error = "cannot create " + pattern + ": " + std::strerror(errno);
        return false;
    }
    std::memcpy(pendingPath, pattern.c_str(), pattern.size() + 1);
    // mkstemp makes the file private; the export is an ordinary file.
    const mode_t mask = umask(0);
    umask(mask);
    bool ok = WriteAll(fd, bytes) && fchmod(fd, 0666 & ~mask) == 0 && fsync(fd) == 0;
    const int writeErrno = errno;
    ok = (close(fd) == 0) && ok;
    if (ok && std::rename(pattern.c_str(), path.c_str()) == 0) {
        pendingPath[0] = '\0';
        return true;
    }
    error = "cannot write " + path + ": " + std::strerror(ok ? errno : writeErrno);
    unlink(pattern.c_str());
    pendingPath[0] = '\0';
    return false;
}
