#include "console_line.h"
#include "console_writer.h"

#include <unistd.h>

#include <gtest/gtest.h>

#include <string>
#include <thread>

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

namespace net {
namespace {

std::string ReadUntil(int fd, const std::string& end) {
    std::string got;
    char buffer[4096];
    while (got.find(end) == std::string::npos) {
        ssize_t n = read(fd, buffer, sizeof buffer);
        if (n <= 0) break;
        got.append(buffer, static_cast<size_t>(n));
    }
    return got;
}

size_t Count(const std::string& text, const std::string& part) {
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

// A console nobody reads: posting never waits on it; what does not fit the
// queue is counted, and a line says how many once the writer goes on.
TEST(ConsoleWriter, PostingNeverWaitsForAConsoleNobodyReads) {
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    // Eight fill the pipe's 64 KiB.
    const std::string line = std::string(8191, 'x') + "\n";
    constexpr int kPosted = 400;
    std::string got;
    std::thread reader;
    size_t dropped = 0;
    {
        ConsoleWriter writer(fds[1], 16);
        // With a post that waits for the sink this would hang here.
        for (int i = 0; i < kPosted; ++i) writer.Post(line);
        EXPECT_FALSE(writer.Flush(std::chrono::milliseconds(50)));
        dropped = writer.Dropped();
        EXPECT_GT(dropped, 0u);
        reader = std::thread([&] { got = ReadUntil(fds[0], "after\n"); });
        EXPECT_TRUE(writer.Flush(std::chrono::seconds(10)));
        // Once read again, lines go out as before, none dropped.
        writer.Post("after\n");
        EXPECT_TRUE(writer.Flush(std::chrono::seconds(10)));
        EXPECT_EQ(writer.Dropped(), dropped);
    }
    reader.join();
    close(fds[0]);
    close(fds[1]);
    EXPECT_EQ(Count(got, line) + dropped, size_t(kPosted));
    size_t said = 0;
    const std::string note = "Console: ";
    for (size_t at = got.find(note); at != std::string::npos; at = got.find(note, at + 1))
        said += std::stoul(got.substr(at + note.size()));
    EXPECT_EQ(said, dropped);
    EXPECT_GE(Count(got, " lines dropped, standard output not read;\n"), 1u);
    EXPECT_EQ(got.substr(got.size() - 6), "after\n");
}

TEST(ConsoleWriter, KeepsTheOrderOfPostedLines) {
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    {
        ConsoleWriter writer(fds[1], 64);
        for (int i = 0; i < 10; ++i) writer.Post(std::to_string(i) + ";\n");
        EXPECT_EQ(ReadUntil(fds[0], "9;\n"), "0;\n1;\n2;\n3;\n4;\n5;\n6;\n7;\n8;\n9;\n");
    }
    close(fds[0]);
    close(fds[1]);
}

}  // namespace
}  // namespace net
