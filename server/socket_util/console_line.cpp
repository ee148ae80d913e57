#include "console_line.h"

#include <cstdarg>
#include <cstdio>

namespace net {

void PrintLine(const char* format, ...) {
    char line[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    std::fputs(line, stdout);
    std::fflush(stdout);
}

}  // namespace net
