/*
 * Reads files whole into memory and answers questions about paths, turning backslashes into
 * slashes before each system call. ReadWholeFile inspects the descriptor it has already opened,
 * then reads in chunks until end of file. CheckFile asks by path alone, and IsRegularFileOfAtMost
 * builds on its answer.
 */
#include "files/file_text.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

std::string NormalisePath(const std::string& path) {
    std::string result = path;
    for (char& c : result)
        if (c == '\\') c = '/';
    return result;
}

std::optional<std::string> ReadWholeFile(const std::string& path, size_t maxBytes) {
    // Non-blocking, so that opening a FIFO returns at once; fstat then tells.
    const int fd = ::open(NormalisePath(path).c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    // Closes the descriptor on every return below.
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    struct stat info {};
    // Testing the open descriptor rather than the path means the file checked is the file read,
    // even if the path is renamed meanwhile.
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || std::uint64_t(info.st_size) > maxBytes)
        return std::nullopt;
    std::string text;
    text.reserve(size_t(info.st_size));
    char chunk[65536];
    while (true) {
        const ssize_t got = ::read(fd, chunk, sizeof chunk);
        // A signal arrived before any byte was read, so trying again loses nothing.
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return std::nullopt;
        if (got == 0) break;
        // The file may have grown since fstat.
        if (text.size() + size_t(got) > maxBytes) return std::nullopt;
        text.append(chunk, size_t(got));
    }
    return text;
}

FileCheck CheckFile(const std::string& path) {
    struct stat info {};
    // Any stat failure, not just an absent file, counts as Missing with size 0.
    if (::stat(NormalisePath(path).c_str(), &info) != 0) return {};
    if (!S_ISREG(info.st_mode)) return {FileKind::Other, 0};
    return {FileKind::Regular, std::uint64_t(info.st_size)};
}

bool IsRegularFileOfAtMost(const std::string& path, std::uint64_t maxBytes) {
    const FileCheck check = CheckFile(path);
    return check.kind == FileKind::Regular && check.size <= maxBytes;
}
