// The viewers' reply readers over a real loopback connection: the input is
// all a "server" ever sends, then it stops sending. The first byte chooses
// which request the viewer keeps making: greeting, nodes, node objects
// (vexo_9), area (vexo_08), whole scene (vexo_06).
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <thread>
#include <vector>

#include "server_link.h"

namespace {

int listener = -1;
int port = 0;

void Listen() {
    listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    if (listener < 0 || bind(listener, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || listen(listener, 8) != 0 ||
        getsockname(listener, reinterpret_cast<sockaddr*>(&a), &len) != 0)
        std::abort();
    port = ntohs(a.sin_port);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // The link's console lines would drown the fuzzer's own (on stderr).
    const int null = open("/dev/null", O_WRONLY);
    if (null >= 0) dup2(null, STDOUT_FILENO), close(null);
    Listen();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const uint8_t choice = data[0] % 5;
    ++data, --size;

    ServerLink link;
    link.silenceTimeout = std::chrono::milliseconds(2000);
    // A failed connect is the machine's (loopback ports still in TIME_WAIT
    // after other tests), not the reader's: wait a little, then reject the
    // input (-1), which the replay counts as a failure.
    bool connected = false;
    for (int attempt = 0; attempt < 100 && !(connected = link.Connect("127.0.0.1", port)); ++attempt)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    if (!connected) return -1;
    const int peer = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
    if (peer < 0) std::abort();
    // All of it fits the fresh connection's buffers (inputs are small); what
    // would not is left out rather than waited for.
    size_t done = 0;
    while (done < size) {
        const ssize_t n = send(peer, data + done, size - done, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n <= 0) break;
        done += static_cast<size_t>(n);
    }
    // The end of the stream, while the viewer's requests can still be taken.
    shutdown(peer, SHUT_WR);

    for (int request = 0; request < 16 && link.IsConnected(); ++request) {
        if (choice == 0) {
            link.RequestGreeting();
        } else if (choice == 1) {
            const auto nodes = link.RequestNodes(1, 2, 3, 600);
            if (nodes.size() * wire::NodeRecord::kSize > size) std::abort();
        } else {
            const auto objects = choice == 2   ? link.RequestNodeObjects({1, 2, 3})
                                 : choice == 3 ? link.RequestArea(1, 2, 3, 600)
                                               : link.RequestWholeScene();
            if (objects.size() * wire::ObjectRecord::kSize > size) std::abort();
        }
    }
    close(peer);
    return 0;
}
