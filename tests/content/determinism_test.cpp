// Two runs of the content tool write the same files, byte for byte, and they
// are the files in the run-time folder.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>

#include "content_files.h"

namespace {

std::map<std::string, std::string> ReadTree(const std::filesystem::path& root) {
    std::map<std::string, std::string> files;
    for (auto& e : std::filesystem::recursive_directory_iterator(root))
        if (e.is_regular_file()) {
            std::ifstream in(e.path(), std::ios::binary);
            files[std::filesystem::relative(e.path(), root).string()] =
                std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        }
    return files;
}

TEST(ContentTool, TwoRunsWriteTheSameBytes) {
    auto base = std::filesystem::temp_directory_path() / ("contentgen_test_" + std::to_string(::getpid()));
    std::filesystem::remove_all(base);
    for (auto run : {"a", "b"}) {
        std::string command = std::string(CONTENTGEN_PATH) + " " + (base / run).string() + " > /dev/null";
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
    }
    auto a = ReadTree(base / "a"), b = ReadTree(base / "b");
    EXPECT_GT(a.size(), 100u);
    EXPECT_TRUE(a == b);
    // The build's own copy came from the same tool.
    auto installed = content_test::RuntimeDir();
    for (auto& [name, bytes] : a) {
        std::ifstream in(installed / name, std::ios::binary);
        std::string there((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_EQ(there, bytes) << name << " in the run-time folder differs";
    }
    std::filesystem::remove_all(base);
}

}  // namespace

namespace {

// A folder that cannot be written fails the tool, and so the build, instead of
// leaving half the content behind unnoticed.
TEST(ContentTool, FailsWhenItCannotWrite) {
    auto blocker = std::filesystem::temp_directory_path() / ("contentgen_blocker_" + std::to_string(::getpid()));
    { std::ofstream(blocker) << "a file where the folder should be"; }
    std::string command = std::string(CONTENTGEN_PATH) + " " + (blocker / "town").string() + " > /dev/null";
    int status = std::system(command.c_str());
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << status;
    std::filesystem::remove(blocker);
    EXPECT_NE(std::system((std::string(CONTENTGEN_PATH) + " > /dev/null").c_str()), 0) << "no folder given";
}

}  // namespace
