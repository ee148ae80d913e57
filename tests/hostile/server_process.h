#pragma once
// The server the hostile peers attack: the real program, run from a folder of
// its own that links the build's run-time folder (catalogue, presets, meshes)
// and holds settings with a free loopback port.
#include <filesystem>
#include <fstream>
#include <string>

#include "../support/child_process.h"
#include "../support/greeting_probe.h"
#include "../support/process_stats.h"
#include "child_program.h"
#include "wire_client.h"

namespace hostile {

class ServerProcess {
public:
    struct Options {
        uint32_t pingMin = 0;
        uint32_t pingMax = 0;
        // 0: the limit the test runs under.
        rlim_t descriptorLimit = 0;
        // The MemoryBudget setting in MiB; 0 leaves it out (the default).
        uint32_t memoryBudgetMiB = 0;
    };

    explicit ServerProcess(Options options)
        : port_(testing_support::FreeLoopbackPort()), folder_(MakeFolder(port_, options)) {
        program_ =
            std::make_unique<ChildProgram>(std::vector<std::string>{TOWN_SERVER}, folder_, options.descriptorLimit);
        listening_ = testing_support::WaitUntilListening(program_->Pid(), port_, std::chrono::seconds(60),
                                                         [&] { return program_->Alive(); });
    }
    ~ServerProcess() {
        program_.reset();
        std::error_code ec;
        std::filesystem::remove_all(folder_, ec);
    }
    ServerProcess(const ServerProcess&) = delete;
    ServerProcess& operator=(const ServerProcess&) = delete;

    uint16_t Port() const { return port_; }
    // The server itself listens on Port() (not another program that took it).
    bool Listening() const { return listening_; }
    bool Alive() { return program_->Alive(); }
    pid_t Pid() const { return program_->Pid(); }
    std::string Log() const { return program_->Output(); }
    size_t DescriptorCount() const { return testing_support::DescriptorCount(program_->Pid()); }
    size_t ResidentKb() const { return testing_support::ResidentKb(program_->Pid()); }

private:
    static std::filesystem::path MakeFolder(uint16_t port, const Options& options) {
        namespace fs = std::filesystem;
        const fs::path folder =
            fs::temp_directory_path() / ("hostile-server-" + std::to_string(getpid()) + "-" + std::to_string(port));
        fs::create_directories(folder);
        for (const auto& entry : fs::directory_iterator(TOWN_RUNTIME_DIR))
            if (entry.path().filename() != "server_settings.xml")
                fs::create_symlink(entry.path(), folder / entry.path().filename());
        std::ofstream(folder / "server_settings.xml")
            << "<Settings><Net><IP value=\"127.0.0.1\"/><Port value=\"" << port << "\"/><Ping min=\"" << options.pingMin
            << "\" max=\"" << options.pingMax << "\"/><ShowClients value=\"0\"/>"
            << (options.memoryBudgetMiB ? "<MemoryBudget mib=\"" + std::to_string(options.memoryBudgetMiB) + "\"/>"
                                        : "")
            << "</Net>"
            << "<Voln><Size width=\"20\" height=\"20\"/><ShowField value=\"0\"/><Seed value=\"11\"/></Voln>"
            << "<Command><ObjectsLimit value=\"3000\"/></Command></Settings>\n";
        return folder;
    }

    uint16_t port_;
    bool listening_ = false;
    std::filesystem::path folder_;
    std::unique_ptr<ChildProgram> program_;
};

}  // namespace hostile
