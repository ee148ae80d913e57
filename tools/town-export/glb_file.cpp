#include "glb_file.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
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

namespace {

constexpr int kSerialiseFailed = 1;
constexpr int kWriteErrnoBase = 100;

// The serialiser may end the process when memory runs out (its out-of-memory
// path is not exception-safe), so it runs in a child and the parent reports.
[[noreturn]] void SerialiseInChild(const tinygltf::Model& model, int fd) {
    // Its dying words and core are not for the user: the parent says what happened.
    const rlimit noCore{0, 0};
    setrlimit(RLIMIT_CORE, &noCore);
    if (const int devNull = open("/dev/null", O_WRONLY); devNull >= 0) dup2(devNull, STDERR_FILENO);
    std::ostringstream out;
    tinygltf::TinyGLTF writer;
    if (!writer.WriteGltfSceneToStream(&model, out, false, true)) _exit(kSerialiseFailed);
    if (!WriteAll(fd, std::move(out).str()) || fsync(fd) != 0) _exit(kWriteErrnoBase + std::min(errno, 150));
    _exit(0);
}

}  // namespace

bool WriteGlbAtomically(const tinygltf::Model& model, const std::string& path, std::string& error) {
    std::string pattern = path + ".XXXXXX";
    if (pattern.size() >= sizeof pendingPath) {
        error = "cannot write " + path + ": the path is too long";
        return false;
    }
    const int fd = mkstemp(pattern.data());
    if (fd < 0) {
        error = "cannot write " + path + ": " + std::strerror(errno);
        return false;
    }
    std::memcpy(pendingPath, pattern.c_str(), pattern.size() + 1);
    auto fail = [&](const std::string& why) {
        close(fd);
        unlink(pattern.c_str());
        pendingPath[0] = '\0';
        error = why;
        return false;
    };
    std::fflush(nullptr);
    const pid_t child = fork();
    if (child < 0) return fail("cannot write " + path + ": " + std::strerror(errno));
    if (child == 0) SerialiseInChild(model, fd);
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    if (WIFSIGNALED(status))
        return fail("not enough memory to write the glTF document of this town; export a part of it with --around");
    const int code = WIFEXITED(status) ? WEXITSTATUS(status) : kSerialiseFailed;
    if (code == kSerialiseFailed) return fail("the glTF document could not be serialised");
    if (code >= kWriteErrnoBase) return fail("cannot write " + path + ": " + std::strerror(code - kWriteErrnoBase));
    // mkstemp makes the file private; the export is an ordinary file.
    const mode_t mask = umask(0);
    umask(mask);
    if (fchmod(fd, 0666 & ~mask) != 0) return fail("cannot write " + path + ": " + std::strerror(errno));
    if (close(fd) != 0 || std::rename(pattern.c_str(), path.c_str()) != 0) {
        const int e = errno;
        unlink(pattern.c_str());
        pendingPath[0] = '\0';
        error = "cannot write " + path + ": " + std::strerror(e);
        return false;
    }
    pendingPath[0] = '\0';
    return true;
}
