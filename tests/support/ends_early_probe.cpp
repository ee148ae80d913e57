// A test program whose code under test ends the process with code 0 in the
// middle of a test: the suite's main must report it as a failure.
#include <gtest/gtest.h>

#include <cstdlib>

TEST(EndsEarly, ExitsWithZero) { std::exit(0); }
