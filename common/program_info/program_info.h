#pragma once
// --help and --version, answered before a program opens any window, socket or file.
#include <span>
#include <string>
#include <string_view>

enum class InfoRequest { none, help, version };

// The first --help or --version among the arguments. The argument after one
// of valueOptions is that option's value and is never taken for a request,
// so "--screenshot --help" names a file.
InfoRequest FindInfoRequest(int argc, const char* const* argv, std::span<const std::string_view> valueOptions = {});

// "server (town) 1.2.3" and a newline.
std::string VersionText(std::string_view program);

// Prints help (for --help) or VersionText(program) (for --version) when the
// arguments ask for either; true when it printed, and the program then ends
// with status 0.
bool PrintInfoRequested(int argc, const char* const* argv, std::string_view program, std::string_view help,
                        std::span<const std::string_view> valueOptions = {});
