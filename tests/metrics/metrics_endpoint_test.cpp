/*
 * Starts the metrics endpoint on the loopback address and reads it over plain sockets, as a
 * scraper would. Each test passes port 0, so the system picks a free one, and then asks the
 * endpoint for the real number. The tests check the text served, that a later scrape shows newer
 * counts, and that a second endpoint on a taken port fails with a reason.
 */
#include "metrics_endpoint.h"

#include <arpa/inet.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>

#include <gtest/gtest.h>

#include "server_settings.h"

namespace {

sockaddr_in Loopback(uint16_t port) {
    sockaddr_in a = ServerSettings::DefaultListenAddress();
    a.sin_port = htons(port);
    return a;
}

// One HTTP/1.0 GET; the whole response, or "" when the connection fails.
std::string Get(uint16_t port, const std::string& path) {
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const sockaddr_in a = Loopback(port);
    timeval limit{10, 0};  // a hang guard, not a measurement
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    std::string response;
    if (connect(fd, reinterpret_cast<const sockaddr*>(&a), sizeof a) == 0) {
        const std::string request = "GET " + path + " HTTP/1.0\r\nHost: 127.0.0.1\r\n\r\n";
        // A short or failed send leaves the response empty, just as a failed connect does.
        if (send(fd, request.data(), request.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(request.size())) {
            char buffer[4096];
            // The reply ends when the server closes the connection (recv gives 0); an error or the
            // timeout also ends the loop, and whatever came before it is returned.
            ssize_t n;
            while ((n = recv(fd, buffer, sizeof buffer, 0)) > 0) response.append(buffer, static_cast<size_t>(n));
        }
    }
    close(fd);
    return response;
}

TEST(MetricsEndpoint, ServesTheCountsAtTheirPath) {
    metrics::ServerMetrics counts(2);
    counts.Loop(1).Request(metrics::RequestKind::Nodes);
    std::string error;
    auto endpoint = metrics::MetricsEndpoint::Start(Loopback(0), counts, error);
    ASSERT_TRUE(endpoint) << error;
    ASSERT_NE(endpoint->Port(), 0);

    const std::string first = Get(endpoint->Port(), "/metrics");
    // With a start position of 0, rfind can match only at the very beginning, so this is a prefix
    // test.
    EXPECT_EQ(first.rfind("HTTP/1.1 200", 0), 0u) << first;
    // The newlines on both sides pin the whole line: a value of 10 would not pass for 1.
    EXPECT_NE(first.find("\ntown_requests_total{type=\"Nodes\"} 1\n"), std::string::npos) << first;
    // Each scrape reads the counts afresh.
    counts.Loop(0).Request(metrics::RequestKind::Nodes);
    // The first request was counted on loop 1 and this one on loop 0, so 2 also shows that the
    // loops are added up.
    EXPECT_NE(Get(endpoint->Port(), "/metrics").find("\ntown_requests_total{type=\"Nodes\"} 2\n"), std::string::npos);
    EXPECT_EQ(Get(endpoint->Port(), "/other").find("town_requests_total"), std::string::npos);
}

TEST(MetricsEndpoint, APortInUseIsRefusedWithTheReason) {
    metrics::ServerMetrics counts(1);
    std::string error;
    auto first = metrics::MetricsEndpoint::Start(Loopback(0), counts, error);
    ASSERT_TRUE(first) << error;
    // The first endpoint is still alive here and holds the port, which is what makes this start
    // fail.
    auto second = metrics::MetricsEndpoint::Start(Loopback(first->Port()), counts, error);
    EXPECT_FALSE(second);
    EXPECT_NE(error.find("could not listen on 127.0.0.1:" + std::to_string(first->Port())), std::string::npos)
        << error;
}

}  // namespace
