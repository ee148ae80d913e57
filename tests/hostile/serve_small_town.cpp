// The server's network engine and request answers over a small town, as a
// process of its own for the hostile-peer tests:
//   serve_small_town PORT PING_MIN PING_MAX
#include <arpa/inet.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <thread>

#include "network_engine.h"
#include "request_handler.h"
#include "small_town.h"

// Exits with 2 on a wrong argument count and with 1 when the port cannot be listened on, so a
// parent process can tell the two apart.
int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s PORT PING_MIN PING_MAX\n", argv[0]);
        return 2;
    }
    // Stdout into a pipe is fully buffered by default; line buffering lets a reader see each line
    // as it ends.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    // Writing to a connection the peer has closed then fails with an error instead of killing the
    // process.
    std::signal(SIGPIPE, SIG_IGN);
    static object::ServerScene demo(1, 1);
    static object::ServerScene town(12, 12);
    small_town::Build(demo, town);
    static const net::RequestHandler handler(demo, town, 100);

    net::EngineOptions options;
    options.listenAddress.sin_family = AF_INET;
    options.listenAddress.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    options.listenAddress.sin_port = htons(static_cast<uint16_t>(std::atoi(argv[1])));
    options.pingMin = static_cast<uint32_t>(std::atoi(argv[2]));
    options.pingMax = static_cast<uint32_t>(std::atoi(argv[3]));
    // The fixed seed gives the same draws on every run; the remainder keeps them within 0 to
    // 32767.
    std::minstd_rand random(7);
    options.drawRandom = [&random] { return static_cast<int>(random() % 32768); };
    // The lambda can name handler without capturing it because handler is static.
    net::NetworkEngine engine(options, [](const net::Query& q, size_t maxReplyBytes, std::vector<uint8_t>& reply) {
        return handler.HandleQuery(q, maxReplyBytes, reply);
    });
    if (!engine.Listen()) return 1;
    // Replies run on a second thread while this one runs the network loop; the join comes before
    // engine is destroyed, since the thread uses it by reference.
    std::thread replies([&engine] { engine.ReplyLoop(); });
    engine.RunNetworkLoop();
    replies.join();
    return 0;
}
