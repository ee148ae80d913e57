#pragma once
// A town folder written by the test, the real server started on it, and the
// same town built in the test's own process from the same files and seed.
#include <sys/resource.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "../generator/town_fixture.h"
#include "town_files.h"
#include "../support/child_process.h"
#include "scene.h"
#include "town_build.h"
#include "wire_client.h"

namespace net_testing {

struct ServerSetup {
    uint32_t pingMin = 0, pingMax = 0;
    bool showClients = false;
    int size = 16;
    int32_t seed = 4242;
    int objectsLimit = 100;
    // Prefix of the command line, e.g. a descriptor limit (see Start).
    int descriptorLimit = 0;
    // Net/NetworkThreads; 0 leaves it out (the server's default).
    int networkThreads = 0;
};

class ServedTown {
public:
    explicit ServedTown(const ServerSetup& setup = {}) : setup_(setup), port_(testing_support::FreeLoopbackPort()) {
        town_testing::WriteCatalogue(folder_);
        WriteTownFiles(folder_);
        folder_.Write("server_settings.xml", Settings());
        Start();
    }

    // The same town in this process: the test knows every object the server serves.
    void BuildHere() {
        model_ = std::make_unique<town_testing::Town>();
        town_testing::WriteCatalogue(model_->folder);
        WriteTownFiles(model_->folder);
        model_->settings.seed = setup_.seed;
        model_->settings.fieldWidth = setup_.size;
        model_->settings.fieldHeight = setup_.size;
        model_->settings.objectsLimit = setup_.objectsLimit;
        testing::internal::CaptureStdout();
        model_->Load();
        auto ctx = model_->Context();
        demo_ = town::BuildDemoScene(ctx, model_->folder.path());
        town_ = town::GenerateTown(ctx, 50);
        testing::internal::GetCapturedStdout();
    }
    const object::ServerScene& Demo() const { return *demo_; }
    const object::ServerScene& Town() const { return *town_; }
    // The sequence the server's reply delays continue.
    town::Random& RandomAfterBuild() { return model_->random; }

    WireClient Connect() {
        auto c = WireClient::Connect(port_);
        if (!c) throw std::runtime_error("no connection to the server");
        return std::move(*c);
    }
    uint16_t Port() const { return port_; }
    testing_support::ChildProcess& Process() { return *server_; }
    const std::string& Output() {
        return server_->ReadUntil([](const std::string&) { return false; }, std::chrono::milliseconds(50));
    }
    // Waits until the output holds text.
    bool OutputHas(const std::string& text, int timeoutMs = 10000) {
        return server_
                   ->ReadUntil([&](const std::string& out) { return out.find(text) != std::string::npos; },
                               std::chrono::milliseconds(timeoutMs))
                   .find(text) != std::string::npos;
    }
    const testing_support::TempFolder& Folder() const { return folder_; }

    // Descriptors the server holds open.
    size_t OpenDescriptors() const {
        size_t n = 0;
        std::error_code ec;
        for (auto it = std::filesystem::directory_iterator("/proc/" + std::to_string(server_->pid()) + "/fd", ec);
             it != std::filesystem::directory_iterator(); ++it)
            ++n;
        return n;
    }

private:
    std::string Settings() const {
        return "<Settings><Net><IP value=\"127.0.0.1\"/><Port value=\"" + std::to_string(port_) + "\"/><Ping min=\"" +
               std::to_string(setup_.pingMin) + "\" max=\"" + std::to_string(setup_.pingMax) +
               "\"/><ShowClients value=\"" + (setup_.showClients ? "1" : "0") + "\"/>" +
               (setup_.networkThreads ? "<NetworkThreads value=\"" + std::to_string(setup_.networkThreads) + "\"/>"
                                      : "") +
               "</Net><Voln><Size width=\"" + std::to_string(setup_.size) + "\" height=\"" +
               std::to_string(setup_.size) + "\"/><Seed value=\"" + std::to_string(setup_.seed) +
               "\"/></Voln><Command><ObjectsLimit value=\"" + std::to_string(setup_.objectsLimit) +
               "\"/></Command></Settings>";
    }
    void Start() {
        std::filesystem::path program = TOWN_SERVER_BINARY;
        if (setup_.descriptorLimit > 0) {
            // The server under a small descriptor limit, started through a shell.
            folder_.Write("limited.sh", "#!/bin/sh\nulimit -n " + std::to_string(setup_.descriptorLimit) + "\nexec '" +
                                            program.string() + "'\n");
            std::filesystem::permissions(folder_.path() / "limited.sh", std::filesystem::perms::owner_all);
            program = folder_.path() / "limited.sh";
        }
        server_ = std::make_unique<testing_support::ChildProcess>(program, folder_.path());
        // Serving starts once the statistics are printed and the server itself
        // listens on the port (no probe connection that tests would count).
        server_->ReadUntil([](const std::string& out) { return out.find("Objects type-7") != std::string::npos; });
        if (!testing_support::WaitUntilListening(server_->pid(), port_, std::chrono::seconds(10),
                                                 [&] { return server_->Running(); }))
            throw std::runtime_error("server did not start: " + server_->ReadAll(std::chrono::milliseconds(100)));
    }

    ServerSetup setup_;
    testing_support::TempFolder folder_;
    uint16_t port_;
    std::unique_ptr<testing_support::ChildProcess> server_;
    std::unique_ptr<town_testing::Town> model_;
    std::unique_ptr<object::ServerScene> demo_, town_;
};

}  // namespace net_testing
