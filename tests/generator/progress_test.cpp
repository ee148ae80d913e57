#include "progress.h"

#include <gtest/gtest.h>

#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <map>
#include <string>
#include <vector>

#include "field.h"
#include "roads.h"
#include "town_fixture.h"

namespace {

TEST(Progress, SilentWhenStandardErrorIsNoTerminal) {
    unsetenv("TOWN_PROGRESS");
    testing::internal::CaptureStderr();
    testing::internal::CaptureStdout();
    town::Random r;
    town::GenerateField(400, 400, {{"a", 2, 2}, {"b", 3, 2}}, r);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

// Every reading of one step is higher than the one before it.
void ExpectRisingPerStep(const std::string& out) {
    std::map<std::string, int> last;
    size_t at = 0;
    while (at < out.size()) {
        size_t end = out.find('\n', at);
        ASSERT_NE(end, std::string::npos) << "a line without its end: " << out.substr(at);
        std::string line = out.substr(at, end - at);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        const size_t colon = line.rfind(": ");
        ASSERT_NE(colon, std::string::npos) << line;
        const std::string step = line.substr(0, colon);
        const int percent = std::stoi(line.substr(colon + 2));
        if (last.count(step)) {
            EXPECT_GT(percent, last[step]) << line;
        }
        last[step] = percent;
        at = end + 1;
    }
}

// On a terminal a large field shows whole progress lines on standard error,
// for the packing and for the road walk, each rising from 0% to 100%.
TEST(Progress, RisingWholeLinesOnATerminal) {
    town_testing::Town t;
    testing::internal::CaptureStdout();
    t.Load();  // logs the files the fixture leaves out
    testing::internal::GetCapturedStdout();
    int master = -1;
    const pid_t child = forkpty(&master, nullptr, nullptr, nullptr);
    ASSERT_GE(child, 0);
    if (child == 0) {
        unsetenv("TOWN_PROGRESS");
        town::Random r;
        std::fclose(stdout);  // only standard error goes to the terminal here
        const town::GeneratedField g = town::GenerateField(400, 400, {{"a", 2, 2}, {"b", 3, 2}, {"c", 1, 4}}, r);
        object::ServerScene scene(uint32_t(g.field.cols), uint32_t(g.field.rows));
        auto ctx = t.Context();
        town::LayRoads(scene, g.field, ctx);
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
    ExpectRisingPerStep(out);
    for (const std::string step : {"packing the field", "laying the roads"}) {
        EXPECT_NE(out.find(step + ": 0%\r\n"), std::string::npos) << out;
        EXPECT_NE(out.find(step + ": 50%\r\n"), std::string::npos) << out;
        EXPECT_NE(out.find(step + ": 100%\r\n"), std::string::npos) << out;
        EXPECT_EQ(out.find(step + ": 100%"), out.rfind(step + ": 100%"));
    }
    EXPECT_LT(out.find("packing the field: 100%"), out.find("laying the roads: 0%"));
}

// TOWN_PROGRESS=1 shows the lines without a terminal (./run reads them from
// the log); a count lower than one shown before adds no line.
TEST(Progress, ForcedByTheEnvironmentAndNeverFalling) {
    struct Case {
        const char* value;
        std::vector<uint64_t> updates;
        std::string out;
    } cases[] = {
        {"1", {0, 5, 3, 12, 11, 40}, "step: 0%\nstep: 10%\nstep: 30%\nstep: 100%\n"},
        {"1", {41, 0, 39}, "step: 100%\n"},
        {"0", {0, 40}, ""},
        {"", {0, 40}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        setenv("TOWN_PROGRESS", c.value, 1);
        testing::internal::CaptureStderr();
        town::Progress p("step", 40, true);
        for (uint64_t u : c.updates) p.Update(u);
        p.Finish();
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.out);
    }
    unsetenv("TOWN_PROGRESS");
    testing::internal::CaptureStderr();
    town::Progress small("step", 40, false);  // not wanted for this size
    small.Update(40);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

}  // namespace
