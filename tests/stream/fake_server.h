#pragma once
// A scripted server on a free loopback port, run on a thread of the test
// process: it answers each request it reads with the next reply of its
// script, and records every request for the test to inspect.

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

using Bytes = std::vector<std::uint8_t>;

struct ScriptStep {
    // Drip: the reply one byte every 50 ms, as a server that is slow but alive.
    enum class Action { Reply, Silent, Close, Drip } action = Action::Reply;
    Bytes reply;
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

private:
    void Run();

    std::vector<ScriptStep> script;
    int listener = -1;
    int port = 0;
    int wakeup[2] = {-1, -1};
    std::mutex mutex;
    std::condition_variable arrived;
    std::vector<Bytes> requests;
    std::thread thread;
};

// Reply builders in the wire format.
Bytes Message(std::uint8_t type, const Bytes& payload);
Bytes NodeList(const std::vector<std::int32_t>& ids, float boxScale = 1.0f);
Bytes TownObject(std::int32_t id, std::int32_t nodeId, float x = 0, float turn = 0);
Bytes ObjectList(const std::vector<Bytes>& records);
void PutU32(Bytes& out, std::uint32_t value);
void PutF32(Bytes& out, float value);
std::uint32_t GetU32(const Bytes& in, std::size_t at);
