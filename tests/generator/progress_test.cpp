#include "progress.h"

#include <gtest/gtest.h>

#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "field.h"

namespace {

TEST(Progress, SilentWhenStandardErrorIsNoTerminal) {
    testing::internal::CaptureStderr();
    testing::internal::CaptureStdout();
    town::Random r;
    town::GenerateField(400, 400, {{"a", 2, 2}, {"b", 3, 2}}, r);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

// On a terminal a large field shows whole progress lines on standard error.
TEST(Progress, WholeLinesOnATerminal) {
    int master = -1;
    const pid_t child = forkpty(&master, nullptr, nullptr, nullptr);
    ASSERT_GE(child, 0);
    if (child == 0) {
        town::Random r;
        std::fclose(stdout);  // only standard error goes to the terminal here
        town::GenerateField(400, 400, {{"a", 2, 2}, {"b", 3, 2}}, r);
        town::GenerateField(100, 100, {{"a", 2, 2}}, r);  // 10 000 cells: no progress
        _exit(0);
    }
    std::string out;
    char buf[4096];
    for (ssize_t n; (n = read(master, buf, sizeof buf)) > 0;) out.append(buf, size_t(n));
    int status = 0;
    waitpid(child, &status, 0);
    close(master);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(out.rfind("packing the field: 0%\r\n", 0), 0u) << out;
    EXPECT_NE(out.find("packing the field: 50%\r\n"), std::string::npos) << out;
    EXPECT_EQ(out.substr(out.size() - std::string("packing the field: 100%\r\n").size()),
              "packing the field: 100%\r\n");
    EXPECT_EQ(out.find("packing the field: 100%"), out.rfind("packing the field: 100%"));
}

}  // namespace
