#pragma once
// A scripted server on a free loopback port, run on a thread of the test
// process: it answers each request it reads with the next reply of its
// script, and records every request for the test to inspect.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

using Bytes = std::vector<std::uint8_t>;

struct ScriptStep {
    // Drip: the reply `dripBytes` at a time every 50 ms, as a server (or a
    // link) that is slow but alive.
    enum class Action { Reply, Silent, Close, Drip } action = Action::Reply;
    Bytes reply;
    // How long the reply is held back, so a test can act while it is on its way.
    std::chrono::milliseconds delay{0};
    std::size_t dripBytes = 1;
};

class FakeServer {
public:
    explicit FakeServer(std::vector<ScriptStep> script);
    ~FakeServer();

    int Port() const { return port; }
    // Requests received so far, each a whole message.
    std::vector<Bytes> Requests();
    // Blocks (with a hang guard) until at least n requests arrived.
    bool WaitForRequests(std::size_t n);
    // Connections accepted so far; after a Close the next one is accepted.
    int Connections();

private:
    void Run();
    void Serve(int client, std::size_t& next);

    std::vector<ScriptStep> script;
    int listener = -1;
    int port = 0;
    int wakeup[2] = {-1, -1};
    std::mutex mutex;
    std::condition_variable arrived;
    std::vector<Bytes> requests;
    int connections = 0;
    std::thread thread;
};

// Reply builders in the wire format.
Bytes Message(std::uint8_t type, const Bytes& payload);
// The server's greeting, its text padded with zeros to bodySize bytes.
Bytes GreetingReply(std::size_t bodySize = 128);
// Nodes at x = 10 * id, 10 units wide times boxScale.
Bytes NodeList(const std::vector<std::int32_t>& ids, float boxScale = 1.0f);
// Nodes 10 units wide at the given x.
Bytes NodeListAt(const std::vector<std::pair<std::int32_t, float>>& idAndX);
Bytes TownObject(std::int32_t id, std::int32_t nodeId, float x = 0, float turn = 0);
Bytes ObjectList(const std::vector<Bytes>& records);
void PutU32(Bytes& out, std::uint32_t value);
// The console lines of a loss, the reconnect to 127.0.0.1:port and its greeting.
std::string ReconnectLines(int port, const std::string& reason);
void PutF32(Bytes& out, float value);
std::uint32_t GetU32(const Bytes& in, std::size_t at);
