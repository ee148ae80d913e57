#pragma once
#include <string_view>

// The generator log: "[%c] %-20s %s;\n" on standard output.
class Logger {
public:
    static Logger& Instance();
    // kind is 'W' or 'E'; the message is written unchanged, never used as a format.
    void Write(char kind, std::string_view source, std::string_view message);
};
