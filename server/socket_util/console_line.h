#pragma once
#include <chrono>
#include <string_view>

namespace net {

// Prints one formatted line to standard output and flushes it, so threads
// never interleave within a line and a log shows each line when it happens.
void PrintLine(const char* format, ...) __attribute__((format(printf, 1, 2)));

// The same line handed to the console writer thread: for the threads that
// serve clients, which must not wait on a console nobody reads.
void PostLine(const char* format, ...) __attribute__((format(printf, 1, 2)));
// ReportSocketError's line, posted.
void PostSocketError(std::string_view message, int code);
void PostSocketError(std::string_view message);
// Waits for the posted lines to be written, at most limit.
bool FlushPostedLines(std::chrono::milliseconds limit = std::chrono::milliseconds(500));

}  // namespace net
