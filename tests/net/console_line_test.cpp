#include "console_line.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(PrintLine, PrintsLinesOfAnyLengthWhole) {
    for (const size_t length : {0u, 1u, 510u, 511u, 512u, 513u, 5000u}) {
        SCOPED_TRACE(length);
        const std::string text(length, 'x');
        testing::internal::CaptureStdout();
        net::PrintLine("[%s];\n", text.c_str());
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "[" + text + "];\n");
    }
}

}  // namespace
