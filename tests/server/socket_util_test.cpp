/*
 * Checks that the socket helpers write IPv4 addresses as dotted text, report errors on stdout with
 * a code, and leave SIGPIPE ignored for the whole process.
 */
#include "socket_util.h"

#include <arpa/inet.h>

#include <cerrno>
#include <csignal>

#include <gtest/gtest.h>

namespace {

TEST(SocketUtil, FormatAddress) {
    const char* cases[] = {"127.0.0.1", "0.0.0.0", "255.255.255.255", "10.0.200.7", "192.168.1.10"};
    for (const char* text : cases) {
        in_addr a{};
        ASSERT_EQ(inet_pton(AF_INET, text, &a), 1);
        EXPECT_EQ(FormatAddress(a), text);
    }
}

TEST(SocketUtil, ReportSocketErrorNamesErrno) {
    testing::internal::CaptureStdout();
    // Set right before the call, because the form without a code reports errno, which other
    // library calls may overwrite.
    errno = ECONNRESET;
    ReportSocketError("error while sending data");
    ReportSocketError("could not bind the socket", -98);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "SocketUtil: error while sending data (" +
                                                          std::to_string(ECONNRESET) +
                                                          ");\n"
                                                          "SocketUtil: could not bind the socket (-98);\n");
}

TEST(SocketUtil, StartWinSockIgnoresSigpipe) {
    StartWinSock();
    struct sigaction current {};
    sigaction(SIGPIPE, nullptr, &current);
    EXPECT_EQ(current.sa_handler, SIG_IGN);
    // Signal handling is shared by the process, so the default is put back for the tests that
    // follow.
    std::signal(SIGPIPE, SIG_DFL);
}

}  // namespace
