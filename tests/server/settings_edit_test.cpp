/*
 * Follows settings edits from the command line to the values the server reads. Options are parsed
 * into a set of optional edits, these are written into an XML document, and ParseSettings, the
 * reader of the server's settings, reads the result back. Fields without an edit must leave the
 * document's values alone, and a refusal must come with a reason.
 */
#include "settings_edit.h"

#include <arpa/inet.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "settings_reader.h"

namespace {

// Puts the program name and two file names before the options, as on a real command line. The 3
// passed on is the index of the first option, so it must match the number of entries inserted
// here.
std::optional<SettingsEdits> ParseArgs(std::vector<const char*> args, std::string& error) {
    args.insert(args.begin(), {"town_settings", "in.xml", "out.xml"});
    return ParseSettingsEdits(static_cast<int>(args.size()), args.data(), 3, error);
}

TEST(SettingsEdit, OptionsAreReadInTheirRanges) {
    std::string error;
    // These are values at the ends of the ranges: the lowest 32-bit seed, the highest port and the
    // largest and smallest field sides.
    const auto all =
        ParseArgs({"--port", "27001", "--seed", "-2147483648", "--size", "4096x1", "--metrics", "65535"}, error);
    ASSERT_TRUE(all) << error;
    EXPECT_EQ(all->port, 27001);
    EXPECT_EQ(all->metricsPort, 65535);
    EXPECT_EQ(all->seed, INT32_MIN);
    EXPECT_EQ(all->width, 4096);
    EXPECT_EQ(all->height, 1);
    const auto none = ParseArgs({}, error);
    ASSERT_TRUE(none);
    // This asks whether each optional is set, not whether its value is zero, so a seed of 0 would
    // count as given.
    EXPECT_FALSE(none->port || none->seed || none->width || none->height || none->metricsPort);
}

TEST(SettingsEdit, BadOptionsAreRefusedWithAReason) {
    // Numbers must be plain decimals that fill the whole argument, so 0x10 and a trailing blank
    // are refused. The limits are tried one step outside: ports 0 and 65536, a side of 4097, and
    // seeds just past either end of 32 bits.
    const std::vector<std::vector<const char*>> bad = {
        {"--port"},
        {"--port", "0"},
        {"--port", "65536"},
        {"--port", "0x10"},
        {"--port", "80 "},
        {"--seed", "2147483648"},
        {"--seed", "-2147483649"},
        {"--seed", ""},
        {"--seed", "1e3"},
        {"--size", "12"},
        {"--size", "0x12"},
        {"--size", "12x4097"},
        {"--size", "12x12x1"},
        {"--size", "x"},
        {"--metrics"},
        {"--metrics", "0"},
        {"--metrics", "65536"},
        {"--colour", "red"},
        {"stray"},
    };
    for (const auto& args : bad) {
        // A fresh string each time keeps an earlier reason from passing for this one.
        std::string error;
        EXPECT_FALSE(ParseArgs(args, error)) << args[0] << " " << (args.size() > 1 ? args[1] : "");
        EXPECT_FALSE(error.empty());
    }
}

// The values land where the server reads them, whatever the document held.
TEST(SettingsEdit, TheServerReadsTheEditedValues) {
    // The elements go from absent, to filled, to present without attributes. In the last document
    // the port sits in the second Net, so changing it there would not reach the server: the edit
    // has to go into the first, empty Net.
    const std::vector<std::string> documents = {
        "<Settings/>",
        "<Settings><Net><Port value='1'/></Net><Voln><Size width='30' height='30'/><Seed value='7'/></Voln></Settings>",
        "<Settings><Net><Port/></Net><Voln><Size/><Seed/></Voln></Settings>",
        // Only the first element of a name counts for the server.
        "<Settings><Net/><Net><Port value='5'/></Net><Voln><Size width='3'/></Voln><Voln/></Settings>",
    };
    SettingsEdits edits;
    edits.port = 27005;
    edits.seed = -42;
    edits.width = 12;
    edits.height = 7;
    edits.metricsPort = 9464;
    for (const std::string& xml : documents) {
        pugi::xml_document document;
        ASSERT_TRUE(document.load_string(xml.c_str())) << xml;
        std::string error;
        ASSERT_TRUE(ApplySettingsEdits(document, edits, error)) << error;
        const ServerSettings s = ParseSettings(document).values;
        EXPECT_EQ(ntohs(s.listenAddress.sin_port), 27005) << xml;
        EXPECT_EQ(s.seed, -42) << xml;
        EXPECT_EQ(s.fieldWidth, 12) << xml;
        EXPECT_EQ(s.fieldHeight, 7) << xml;
        EXPECT_EQ(ntohs(s.metricsAddress.sin_port), 9464) << xml;
        // None of these documents has a Metrics element, so setting the port alone must leave the
        // metrics on the loopback address.
        EXPECT_EQ(s.metricsAddress.sin_addr.s_addr, htonl(INADDR_LOOPBACK)) << xml;
    }
}

// An address the file gives is the operator's choice; only the port changes.
TEST(SettingsEdit, MetricsKeepTheirAddress) {
    pugi::xml_document document;
    ASSERT_TRUE(document.load_string("<Settings><Net><Metrics ip='0.0.0.0' port='1'/></Net></Settings>"));
    SettingsEdits edits;
    edits.metricsPort = 9100;
    std::string error;
    ASSERT_TRUE(ApplySettingsEdits(document, edits, error)) << error;
    const ServerSettings s = ParseSettings(document).values;
    EXPECT_EQ(ntohs(s.metricsAddress.sin_port), 9100);
    EXPECT_EQ(s.metricsAddress.sin_addr.s_addr, htonl(INADDR_ANY));
}

TEST(SettingsEdit, EverythingElseIsKept) {
    pugi::xml_document document;
    // pugixml drops comments unless parse_comments is set, and the check on the first child needs
    // the comment kept.
    ASSERT_TRUE(
        document.load_string("<!-- mine --><Settings><Net><Ping min='5' max='9'/><Port value='1'/></Net>"
                             "<Command><ObjectsLimit value='3'/></Command></Settings>",
                             pugi::parse_default | pugi::parse_comments));
    SettingsEdits edits;
    // The document has no Voln element, so the edit has to add one without disturbing its
    // neighbours.
    edits.seed = 1;
    std::string error;
    ASSERT_TRUE(ApplySettingsEdits(document, edits, error));
    const ServerSettings s = ParseSettings(document).values;
    EXPECT_EQ(ntohs(s.listenAddress.sin_port), 1);
    EXPECT_EQ(s.pingMin, 5u);
    EXPECT_EQ(s.pingMax, 9u);
    EXPECT_EQ(s.objectsLimit, 3);
    EXPECT_STREQ(document.first_child().value(), " mine ");
}

TEST(SettingsEdit, ADocumentWithoutSettingsIsRefused) {
    pugi::xml_document document;
    // The root is one letter short of the expected name, so the edit must fail rather than add a
    // second root, and the reason must name the element it wanted.
    ASSERT_TRUE(document.load_string("<Setting><Net/></Setting>"));
    SettingsEdits edits;
    edits.port = 1;
    std::string error;
    EXPECT_FALSE(ApplySettingsEdits(document, edits, error));
    EXPECT_NE(error.find("Settings"), std::string::npos);
}

}  // namespace
