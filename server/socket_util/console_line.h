#pragma once

namespace net {

// Prints one formatted line to standard output and flushes it, so threads
// never interleave within a line and a log shows each line when it happens.
void PrintLine(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace net
