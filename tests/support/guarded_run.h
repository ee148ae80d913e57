#pragma once
// RUN_ALL_TESTS for every test program of the suite. ctest trusts the exit
// code, so code under test that calls exit(0) would pass as "Passed" with
// its remaining checks never run; here such an ending turns into a failure.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

namespace testing_support {

namespace guarded_run_detail {
inline pid_t runner = 0;
inline bool finished = false;

inline void EndedEarly() {
    // Forked children (death tests, helpers before exec) end as they like.
    if (finished || getpid() != runner) return;
    std::fprintf(stderr, "\nFAILED: the test program ended before its tests did (exit() during a test)\n");
    std::fflush(stderr);
    _exit(3);
}
}  // namespace guarded_run_detail

// Call after testing::InitGoogleTest.
inline int RunAllTestsGuarded() {
    namespace d = guarded_run_detail;
    // A re-executed death test's child is expected to end inside its test.
    if (GTEST_FLAG_GET(internal_run_death_test).empty()) {
        d::runner = getpid();
        std::atexit(d::EndedEarly);
    }
    const int result = RUN_ALL_TESTS();
    d::finished = true;
    return result;
}

}  // namespace testing_support
