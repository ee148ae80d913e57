/*
 * Composes each log line in full, then writes it to standard output with one fwrite and flushes
 * it.
 */
#include "logger.h"

#include <cstdio>
#include <string>

Logger& Logger::Instance() {
    static Logger logger;
    return logger;
}

void Logger::Write(char kind, std::string_view source, std::string_view message) {
    std::string name(source);
    name += ':';
    std::string line = "[";
    line += kind;
    line += "] ";
    line += name;
    // The colon counts towards the width: "Scene:" gets 14 blanks. Longer names are not cut.
    if (name.size() < 20) line.append(20 - name.size(), ' ');
    line += ' ';
    line += message;
    line += ";\n";
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fflush(stdout);
}
