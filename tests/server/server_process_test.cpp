// Runs the real server program in a folder of its own, as a user would.
#include <string>

#include <gtest/gtest.h>

#include "../support/child_process.h"
#include "../support/greeting_probe.h"
#include "../support/temp_folder.h"

namespace {

using testing_support::ChildProcess;
using testing_support::TempFolder;

constexpr const char* kLoaderLines =
    "[W] Scene:               could not open the models description file;\n"
    "[E] VolnGenerator:       could not open the variants list file;\n"
    "[E] VolnGenerator:       could not open the roofs file;\n";

std::string Banner(const std::string& port) {
    return "[ Voln Server ]\nIP:             127.0.0.1\nPort:           " + port + "\nVersion:        0.6.7\n\n";
}

// Reads until the output holds `expected` or can no longer become it.
std::string OutputStartingLike(ChildProcess& server, const std::string& expected) {
    return server.ReadUntil([&](const std::string& out) {
        return out.size() >= expected.size() || out.compare(0, out.size(), expected, 0, out.size()) != 0;
    });
}

TEST(ServerProcess, MissingOrMalformedSettingsEndWithCode1) {
    struct Case {
        const char* name;
        const char* settings;  // nullptr: no file
        const char* why;       // the parser's line after the error line
    } cases[] = {
        {"missing", nullptr, ""},
        {"malformed", "<Settings><Net></Settings>",
         "server_settings.xml: Start-end tags mismatch at offset 17\n"},
        {"empty", "", "server_settings.xml: No document element found at offset 0\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder folder;
        if (c.settings) folder.Write("server_settings.xml", c.settings);
        ChildProcess server(TOWN_SERVER_BINARY, folder.path());
        EXPECT_EQ(server.ReadAll(), std::string("Error: could not open the settings file (server_settings.xml)\n") + c.why);
        EXPECT_EQ(server.ExitCode(), 1);
    }
}

TEST(ServerProcess, EmptySettingsPrintTheBannerThenTheLoaders) {
    TempFolder folder;
    folder.Write("server_settings.xml", "<Settings/>");
    ChildProcess server(TOWN_SERVER_BINARY, folder.path());
    const std::string expected = Banner("0") + kLoaderLines;
    const std::string out = OutputStartingLike(server, expected);
    EXPECT_EQ(out.substr(0, expected.size()), expected);
    // Without a catalogue the towns are empty, yet served on the port it took.
    const auto port =
        testing_support::WaitForListeningPort(server.pid(), std::chrono::seconds(60), [&] { return server.Running(); });
    ASSERT_TRUE(port.has_value()) << server.ReadAll(std::chrono::milliseconds(100));
    EXPECT_TRUE(testing_support::AnswersAGreeting(*port));
    // The port taken is said in a line of its own, after the statistics; the
    // folder the content was looked for in, once.
    const std::string all = server.ReadUntil([&](const std::string& text) {
        return text.find("Listening on port " + std::to_string(*port) + "\n") != std::string::npos;
    });
    EXPECT_NE(all.find("\n\nListening on port " + std::to_string(*port) + "\n"), std::string::npos) << all;
    const std::string missing = "[E] Scene:               the folder " +
                                std::filesystem::absolute(folder.path() / "resources").lexically_normal().string() +
                                " does not exist: the town has no models, presets or objects;\n";
    EXPECT_NE(all.find(missing), std::string::npos) << all;
}

TEST(ServerProcess, OversizedFieldIsLimitedAfterTheBanner) {
    TempFolder folder;
    const std::string port = std::to_string(testing_support::FreeLoopbackPort());
    // The greeting waits half a second: the server must outlive its start to send it.
    folder.Write("server_settings.xml", "<Settings><Net><Port value=\"" + port +
                                            "\"/><Ping min=\"500\" max=\"500\"/></Net><Voln><Size width=\"100000\" "
                                            "height=\"8\"/></Voln></Settings>");
    ChildProcess server(TOWN_SERVER_BINARY, folder.path());
    const std::string expected =
        Banner(port) + "[W] VolnGenerator:       the field size is limited to 4096;\n" + kLoaderLines;
    const std::string out = OutputStartingLike(server, expected);
    EXPECT_EQ(out.substr(0, expected.size()), expected);
    ASSERT_TRUE(testing_support::WaitUntilListening(server.pid(), static_cast<uint16_t>(std::stoi(port)),
                                                    std::chrono::seconds(60), [&] { return server.Running(); }));
    EXPECT_TRUE(testing_support::AnswersAGreeting(static_cast<uint16_t>(std::stoi(port))));
}

}  // namespace
