// Two runs of the content tool write the same files, byte for byte, and they
// are the files in the run-time folder.
#include <gtest/gtest.h>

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
