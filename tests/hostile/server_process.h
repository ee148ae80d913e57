#pragma once
// The server process the hostile peers attack.
#include <filesystem>
#include <fstream>
#include <string>

#include "../support/child_process.h"
#include "../support/process_stats.h"
#include "child_program.h"
#include "wire_client.h"

namespace hostile {

// The server on a free loopback port, ready once it takes a connection.
class ServerProcess {
public:
    struct Options {
        uint32_t pingMin = 0;
        uint32_t pingMax = 0;
        // 0: the limit the test runs under.
        rlim_t descriptorLimit = 0;
    };

    explicit ServerProcess(Options options)
        : port_(testing_support::FreeLoopbackPort()),
          program_({TOWN_HOSTILE_SERVER, std::to_string(port_), std::to_string(options.pingMin),
                    std::to_string(options.pingMax)},
                   std::filesystem::temp_directory_path(), options.descriptorLimit) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (std::chrono::steady_clock::now() < deadline && program_.Alive()) {
            if (WireClient::Connect(port_, 200)) return;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }

    uint16_t Port() const { return port_; }
    bool Alive() { return program_.Alive(); }
    std::string Log() const { return program_.Output(); }

    size_t DescriptorCount() const { return testing_support::DescriptorCount(program_.Pid()); }
    size_t ResidentKb() const { return testing_support::ResidentKb(program_.Pid()); }

private:
    uint16_t port_;
    ChildProgram program_;
};

}  // namespace hostile
