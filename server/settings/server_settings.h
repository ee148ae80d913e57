#pragma once
#include <cstdint>
#include <netinet/in.h>
#include <optional>

// The values of server_settings.xml. Written once before any thread starts,
// read-only afterwards.
// The most threads of either kind a setting may ask for.
constexpr int32_t kMaxThreadsSetting = 256;

struct ServerSettings {
    uint32_t pingMin = 0;
    uint32_t pingMax = 0;
    sockaddr_in listenAddress = DefaultListenAddress();
    bool showClients = false;
    // Net/ReplyThreads: threads that answer queries; 0 is one per core.
    uint32_t replyThreads = 0;
    // Net/NetworkThreads: threads that move the bytes, each with its own
    // connections; 0 is one per two cores, at most eight.
    uint32_t networkThreads = 0;
    // Net/MemoryBudget mib: what all clients' replies and waiting requests may
    // hold together; 0 is a sixteenth of the physical memory.
    uint32_t memoryBudgetMiB = 0;
    // Net/Metrics ip and port: where http://IP:PORT/metrics is served; port 0
    // (the default) turns it off.
    sockaddr_in metricsAddress = DefaultListenAddress();
    int32_t fieldWidth = 10;
    int32_t fieldHeight = 10;
    bool showField = false;
    int32_t objectsLimit = 100;
    float hydrantProbability = 0.3f;
    float roofProbability = 0.5f;
    // Settings/Voln/Seed: when present the town's random sequence starts from it
    // instead of the time, so a town can be reproduced.
    std::optional<int32_t> seed;
    // Settings/Voln/Warnings limit: how many "[WARNING]" lines are printed at
    // most (all are counted); every one when absent.
    std::optional<uint64_t> warningsLimit;

    bool MetricsOn() const { return metricsAddress.sin_port != 0; }

    static sockaddr_in DefaultListenAddress() {
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = 0;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        return a;
    }
};

// The process-wide instance.
ServerSettings& Settings();
