#include "console_line.h"

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <string>

#include "console_writer.h"
#include "socket_util.h"

namespace net {

namespace {

// Checked like printf at its callers, which pass their own format through.
__attribute__((format(printf, 1, 0))) std::string Format(const char* format, va_list args) {
    char line[512];
    va_list again;
    va_copy(again, args);
    const int length = std::vsnprintf(line, sizeof line, format, args);
    std::string text;
    // A long line (a peer's address, a long message) is formatted again in
    // full: one write keeps it whole among the other threads' lines.
    if (length >= static_cast<int>(sizeof line)) {
        text.assign(static_cast<size_t>(length) + 1, '\0');
        std::vsnprintf(text.data(), text.size(), format, again);
        text.resize(static_cast<size_t>(length));
    } else if (length >= 0) {
        text.assign(line, static_cast<size_t>(length));
    }
    va_end(again);
    return text;
}

}  // namespace

void PrintLine(const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::string text = Format(format, args);
    va_end(args);
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fflush(stdout);
}

void PostLine(const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::string text = Format(format, args);
    va_end(args);
    PostedConsole().Post(std::move(text));
}

void PostSocketError(std::string_view message, int code) { PostedConsole().Post(SocketErrorLine(message, code)); }

void PostSocketError(std::string_view message) { PostSocketError(message, errno); }

bool FlushPostedLines(std::chrono::milliseconds limit) { return PostedConsole().Flush(limit); }

}  // namespace net
