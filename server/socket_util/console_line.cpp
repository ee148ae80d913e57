#include "console_line.h"

#include <cstdarg>
#include <cstdio>
#include <string>

namespace net {

void PrintLine(const char* format, ...) {
    char line[512];
    va_list args;
    va_start(args, format);
    va_list again;
    va_copy(again, args);
    const int length = std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    // A long line (a peer's address, a long message) is formatted again in
    // full: one write keeps it whole among the other threads' lines.
    if (length >= static_cast<int>(sizeof line)) {
        std::string longLine(static_cast<size_t>(length) + 1, '\0');
        std::vsnprintf(longLine.data(), longLine.size(), format, again);
        longLine.resize(static_cast<size_t>(length));
        std::fputs(longLine.c_str(), stdout);
    } else if (length >= 0) {
        std::fputs(line, stdout);
    }
    va_end(again);
    std::fflush(stdout);
}

}  // namespace net
