/*
 * Turns small XML documents into settings and checks the values, flags and text that come out.
 * Most cases go through Parse, which feeds a string to ParseSettings without touching the disk or
 * the process settings; Address and Port then turn the socket address back into readable form. Two
 * of the tests are tables, so a new rule is usually one more row. The last test takes the whole
 * way instead: a settings file in a temporary folder, ReadSettings, the printed banner, and then
 * the shared settings that Settings() returns and that the town's random numbers are seeded from.
 */
#include "settings_reader.h"

#include <arpa/inet.h>

#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "../support/settings_restored.h"
#include "../support/temp_folder.h"
#include "random.h"

namespace {

// The pugixml document dies when this returns, so the result must hold its own values and no
// pointers into the XML.
ParsedSettings Parse(const std::string& xml) {
    pugi::xml_document doc;
    // An ASSERT would not compile in a function that returns a value. After a failed load the test
    // goes on with whatever pugixml could read, and the message shows the XML.
    EXPECT_TRUE(doc.load_string(xml.c_str())) << xml;
    return ParseSettings(doc);
}

// sin_addr is already in network byte order, which is what inet_ntop expects, so it is passed on
// unchanged. INET_ADDRSTRLEN has room for the longest dotted address and its terminator.
std::string Address(const ServerSettings& s) {
    char text[INET_ADDRSTRLEN];
    inet_ntop(AF_INET, &s.listenAddress.sin_addr, text, sizeof text);
    return text;
}
// Converts from network byte order, so expectations can use the plain number; without it 27000
// would read as another port on a little-endian machine.
uint16_t Port(const ServerSettings& s) { return ntohs(s.listenAddress.sin_port); }

// Pins the value of each setting that has no element. The Conversions table leans on these
// numbers, since unreadable input there often falls back to them: a field side to 10, the objects
// limit to 100, the roof probability to 0.5. A changed default has to be changed in both tests.
TEST(Settings, EmptySettingsElementGivesEveryDefault) {
    const ParsedSettings p = Parse("<Settings/>");
    const ServerSettings& s = p.values;
    EXPECT_EQ(s.pingMin, 0u);
    EXPECT_EQ(s.pingMax, 0u);
    EXPECT_EQ(s.listenAddress.sin_family, AF_INET);
    EXPECT_EQ(Address(s), "127.0.0.1");
    EXPECT_EQ(Port(s), 0);
    EXPECT_FALSE(s.showClients);
    EXPECT_EQ(s.replyThreads, 0u);
    EXPECT_EQ(s.networkThreads, 0u);
    EXPECT_EQ(s.memoryBudgetMiB, 0u);
    EXPECT_EQ(s.fieldWidth, 10);
    EXPECT_EQ(s.fieldHeight, 10);
    EXPECT_FALSE(s.showField);
    EXPECT_EQ(s.objectsLimit, 100);
    EXPECT_FLOAT_EQ(s.hydrantProbability, 0.3f);
    EXPECT_FLOAT_EQ(s.roofProbability, 0.5f);
    // With no element there is neither a seed nor a warnings limit. For the limit this must stay
    // distinct from a given 0, which Conversions expects to come back as 0.
    EXPECT_FALSE(s.seed);
    EXPECT_FALSE(s.warningsLimit);
    EXPECT_FALSE(p.fieldSizeLimited);
    EXPECT_FALSE(s.MetricsOn());
    EXPECT_FALSE(p.metricsPortInvalid);
}

// Ports are read as decimal or hexadecimal: 0x24f8 is 9216 + 240 + 8 = 9464. A number outside 16
// bits must not be cut down to fit, as 74000 would become 74000 - 65536 = 8464 and open an
// endpoint nobody asked for.
TEST(Settings, MetricsEndpoint) {
    struct Case {
        // The XML placed inside Net, right after the server's own Port element.
        const char* net;
        // In all rows the endpoint is on exactly when the resulting port is not 0; an address
        // alone does not switch it on.
        bool on;
        uint16_t port;
        const char* address;
        // Set only for numbers that do not fit a port, here 74000 and -1. Text that is no number,
        // and a plain 0, switch the endpoint off without raising it.
        bool invalid;
    } cases[] = {
        {"", false, 0, "127.0.0.1", false},
        {"<Metrics/>", false, 0, "127.0.0.1", false},
        {"<Metrics ip='127.0.0.1' port='9464'/>", true, 9464, "127.0.0.1", false},
        {"<Metrics port='0x24f8'/>", true, 9464, "127.0.0.1", false},
        {"<Metrics ip='0.0.0.0' port='65535'/>", true, 65535, "0.0.0.0", false},
        {"<Metrics ip='localhost' port='9100'/>", true, 9100, "127.0.0.1", false},
        {"<Metrics port='abc'/>", false, 0, "127.0.0.1", false},
        {"<Metrics port='0'/>", false, 0, "127.0.0.1", false},
        // Not wrapped to the low 16 bits as Port is: off, and said.
        {"<Metrics port='74000'/>", false, 0, "127.0.0.1", true},
        {"<Metrics port='-1'/>", false, 0, "127.0.0.1", true},
    };
    for (const Case& c : cases) {
        // The server port is given in each document so that a mix-up between the two ports shows,
        // whichever way it goes.
        const std::string xml = std::string("<Settings><Net><Port value='27000'/>") + c.net + "</Net></Settings>";
        const ParsedSettings p = Parse(xml);
        // Refers into p, which lives until the end of this round of the loop.
        const sockaddr_in& a = p.values.metricsAddress;
        char text[INET_ADDRSTRLEN];
        inet_ntop(AF_INET, &a.sin_addr, text, sizeof text);
        EXPECT_EQ(p.values.MetricsOn(), c.on) << xml;
        EXPECT_EQ(ntohs(a.sin_port), c.port) << xml;
        EXPECT_STREQ(text, c.address) << xml;
        EXPECT_EQ(p.metricsPortInvalid, c.invalid) << xml;
        // The endpoint never takes the server's own port from it.
        EXPECT_EQ(Port(p.values), 27000) << xml;
    }
}

TEST(Settings, Conversions) {
    using Check = std::function<void(const ParsedSettings&)>;
    struct Case {
        const char* xml;
        // A function rather than an expected value, because the rows look at different fields and
        // some at several together.
        Check check;
    } cases[] = {
        {R"(<Settings><Net><Ping min="200" max="50"/></Net></Settings>)",
         [](const ParsedSettings& p) {
             // The bounds come back in order even when given the wrong way round, so code that
             // uses them may rely on pingMin <= pingMax.
             EXPECT_EQ(p.values.pingMin, 50u);
             EXPECT_EQ(p.values.pingMax, 200u);
         }},
        // Compared as unsigned: -1 is the largest delay.
        {R"(<Settings><Net><Ping min="-1" max="5"/></Net></Settings>)",
         [](const ParsedSettings& p) {
             EXPECT_EQ(p.values.pingMin, 5u);
             // -1 wraps to 2^32 - 1, and the swap happens after that conversion. Compared as
             // signed numbers, -1 would have stayed the minimum.
             EXPECT_EQ(p.values.pingMax, 4294967295u);
         }},
        {R"(<Settings><Net><Ping min="abc" max="0x10"/></Net></Settings>)",
         [](const ParsedSettings& p) {
             // Text that is no number counts as 0, and the hexadecimal maximum 0x10 is 16.
             EXPECT_EQ(p.values.pingMin, 0u);
             EXPECT_EQ(p.values.pingMax, 16u);
         }},
        {R"(<Settings><Net><Ping min="30" max="40"/><Ping min="1" max="2"/></Net></Settings>)",
         [](const ParsedSettings& p) { EXPECT_EQ(p.values.pingMin, 30u); }},  // first of the name
        {R"(<Settings><Net><Port value="0x6978"/></Net></Settings>)",
         [](const ParsedSettings& p) { EXPECT_EQ(Port(p.values), 27000); }},
        {R"(<Settings><Net><Port value="027000"/></Net></Settings>)",
         [](const ParsedSettings& p) { EXPECT_EQ(Port(p.values), 11776); }},
        {R"(<Settings><Net><Port value="abc"/></Net></Settings>)",
         [](const ParsedSettings& p) { EXPECT_EQ(Port(p.values), 0); }},
        {R"(<Settings><Net><Port value="92536"/></Net></Settings>)",  // 65536 + 27000
         [](const ParsedSettings& p) { EXPECT_EQ(Port(p.values), 27000); }},
        {R"(<Settings><Net><Port value="27000"/></Net></Settings>)",
         [](const ParsedSettings& p) { EXPECT_EQ(p.values.listenAddress.sin_port, htons(27000)); }},
        {R"(<Settings><Net><IP value="10.1.2.3"/></Net></Settings>)",
         [](const ParsedSettings& p) { EXPECT_EQ(Address(p.values), "10.1.2.3"); }},
        {R"(<Settings><Net><IP value="localhost"/></Net></Settings>)",
         [](const ParsedSettings& p) { EXPECT_EQ(Address(p.values), "127.0.0.1"); }},
        {R"(<Settings><Net><IP value=""/></Net></Settings>)",
         [](const ParsedSettings& p) { EXPECT_EQ(Address(p.values), "127.0.0.1"); }},
        {R"(<Settings><Net><IP value="256.1.1.1"/></Net></Settings>)",
         [](const ParsedSettings& p) { EXPECT_EQ(Address(p.values), "127.0.0.1"); }},
        {R"(<Settings><Net><IP/></Net></Settings>)",
         [](const ParsedSettings& p) { EXPECT_EQ(Address(p.values), "127.0.0.1"); }},
        {R"(<Settings><Net><ShowClients value="2"/></Net></Settings>)",
         [](const ParsedSettings& p) { EXPECT_TRUE(p.values.showClients); }},
        {R"(<Settings><Net><ShowClients value="0"/></Net></Settings>)",
         [](const ParsedSettings& p) { EXPECT_FALSE(p.values.showClients); }},
        {R"(<Settings><Net><ShowClients value="yes"/></Net></Settings>)",
         [](const ParsedSettings& p) { EXPECT_FALSE(p.values.showClients); }},
        {R"(<Settings><Net><ReplyThreads value="4"/><NetworkThreads value="3"/><MemoryBudget mib="512"/></Net></Settings>)",
         [](const ParsedSettings& p) {
             EXPECT_EQ(p.values.replyThreads, 4u);
             EXPECT_EQ(p.values.networkThreads, 3u);
             EXPECT_EQ(p.values.memoryBudgetMiB, 512u);
         }},
        // Below 0 or not a number: the defaults (threads by the cores, a share of the memory).
        {R"(<Settings><Net><ReplyThreads value="-3"/><NetworkThreads value="x"/><MemoryBudget mib="lots"/></Net></Settings>)",
         [](const ParsedSettings& p) {
             // The 0 must come from checking the sign: -3 converted straight to unsigned would be
             // a huge count and end up at the upper bound of 256 instead.
             EXPECT_EQ(p.values.replyThreads, 0u);
             EXPECT_EQ(p.values.networkThreads, 0u);
             EXPECT_EQ(p.values.memoryBudgetMiB, 0u);
         }},
        // More threads than a process could start: the most a setting may ask for.
        {R"(<Settings><Net><ReplyThreads value="2000000000"/><NetworkThreads value="100000"/></Net></Settings>)",
         [](const ParsedSettings& p) {
             EXPECT_EQ(p.values.replyThreads, 256u);
             EXPECT_EQ(p.values.networkThreads, 256u);
         }},
        {R"(<Settings><Voln><Size width="12" height="abc"/><ShowField value="1"/></Voln></Settings>)",
         [](const ParsedSettings& p) {
             // Each side is read by itself, so the unreadable height takes its default of 10 and
             // leaves the width of 12 alone. Falling back to a default does not count as limiting.
             EXPECT_EQ(p.values.fieldWidth, 12);
             EXPECT_EQ(p.values.fieldHeight, 10);
             EXPECT_TRUE(p.values.showField);
             EXPECT_FALSE(p.fieldSizeLimited);
         }},
        {R"(<Settings><Voln><Size width="4096" height="5000"/></Voln></Settings>)",
         [](const ParsedSettings& p) {
             // 4096 is the largest side allowed and passes unchanged. Only the height of 5000 is
             // cut, and one cut side is enough to raise the flag.
             EXPECT_EQ(p.values.fieldWidth, 4096);
             EXPECT_EQ(p.values.fieldHeight, 4096);
             EXPECT_TRUE(p.fieldSizeLimited);
         }},
        {R"(<Settings><Voln><Size width="0x7fffffff" height="-3"/></Voln></Settings>)",
         [](const ParsedSettings& p) {
             // One side too large and one too small: 2147483647 comes down to 4096, -3 goes up to
             // 0, and the two flags are raised independently of each other.
             EXPECT_EQ(p.values.fieldWidth, 4096);
             EXPECT_EQ(p.values.fieldHeight, 0);  // no nodes at all below -1
             EXPECT_TRUE(p.fieldSizeLimited);
             EXPECT_TRUE(p.fieldSizeRaised);
         }},
        {R"(<Settings><Voln><Size width="-2147483648" height="0"/></Voln></Settings>)",
         [](const ParsedSettings& p) {
             // The smallest 32-bit integer, where negating or subtracting would overflow. It is
             // raised to 0 like other negative sizes, and nothing is reported as cut.
             EXPECT_EQ(p.values.fieldWidth, 0);
             EXPECT_EQ(p.values.fieldHeight, 0);  // the generator raises 0 to 4 itself
             EXPECT_FALSE(p.fieldSizeLimited);
             EXPECT_TRUE(p.fieldSizeRaised);
         }},
        {R"(<Settings><Voln><Seed value="12345"/></Voln></Settings>)",
         [](const ParsedSettings& p) { EXPECT_EQ(p.values.seed, 12345); }},
        {R"(<Settings><Voln><Seed value="-0x10"/></Voln></Settings>)",
         [](const ParsedSettings& p) { EXPECT_EQ(p.values.seed, -16); }},
        {R"(<Settings><Voln><Seed value="none"/></Voln></Settings>)",
         [](const ParsedSettings& p) { EXPECT_FALSE(p.values.seed); }},
        {R"(<Settings><Voln><Warnings limit="1000"/></Voln></Settings>)",
         [](const ParsedSettings& p) { EXPECT_EQ(p.values.warningsLimit, 1000u); }},
        {R"(<Settings><Voln><Warnings limit="0"/></Voln></Settings>)",
         [](const ParsedSettings& p) { EXPECT_EQ(p.values.warningsLimit, 0u); }},
        // A negative or unreadable limit prints them all, as without the element.
        {R"(<Settings><Voln><Warnings limit="-1"/></Voln></Settings>)",
         [](const ParsedSettings& p) { EXPECT_FALSE(p.values.warningsLimit); }},
        {R"(<Settings><Voln><Warnings limit="all"/></Voln></Settings>)",
         [](const ParsedSettings& p) { EXPECT_FALSE(p.values.warningsLimit); }},
        {R"(<Settings><Command><ObjectsLimit value="-5"/></Command></Settings>)",
         [](const ParsedSettings& p) { EXPECT_EQ(p.values.objectsLimit, 0); }},
        {R"(<Settings><Command><ObjectsLimit value="abc"/></Command></Settings>)",
         [](const ParsedSettings& p) { EXPECT_EQ(p.values.objectsLimit, 100); }},
        {R"(<Settings><Command><ObjectsLimit value="250"/></Command></Settings>)",
         [](const ParsedSettings& p) { EXPECT_EQ(p.values.objectsLimit, 250); }},
        {R"(<Settings><Probabilities><Hydrant probability="0.75"/><Roof probability="x"/></Probabilities></Settings>)",
         [](const ParsedSettings& p) {
             // A good value and an unreadable one side by side: 0.75 is taken, and the roof keeps
             // its default of 0.5.
             EXPECT_FLOAT_EQ(p.values.hydrantProbability, 0.75f);
             EXPECT_FLOAT_EQ(p.values.roofProbability, 0.5f);
         }},
        // Elements outside their parent are not looked at.
        {R"(<Settings><Port value="27000"/><Net/><Size width="3"/></Settings>)",
         [](const ParsedSettings& p) {
             // Port and Size sit directly under Settings here, so both keep their defaults
             // although their values are well formed.
             EXPECT_EQ(Port(p.values), 0);
             EXPECT_EQ(p.values.fieldWidth, 10);
         }},
        {R"(<Other><Net><Port value="27000"/></Net></Other>)",
         [](const ParsedSettings& p) { EXPECT_EQ(Port(p.values), 0); }},
    };
    for (const Case& c : cases) {
        // The checks do not print the document themselves, so the trace adds it to each failure;
        // otherwise it could not be told which row failed.
        SCOPED_TRACE(c.xml);
        c.check(Parse(c.xml));
    }
}

// The labels are padded to 16 characters, as in "Port:" with 11 spaces, so each value begins in
// column 17. The blank line at the end is part of the text, and the comparison is byte for byte.
TEST(Banner, BytesWithTheValueColumnAt17) {
    ParsedSettings p = Parse(R"(<Settings><Net><IP value="10.0.200.7"/><Port value="27000"/></Net></Settings>)");
    EXPECT_EQ(FormatBanner(p.values),
              "[ Voln Server ]\n"
              "IP:             10.0.200.7\n"
              "Port:           27000\n"
              "Version:        0.6.7\n"
              "\n");
    EXPECT_EQ(FormatBanner(Parse("<Settings/>").values),
              "[ Voln Server ]\nIP:             127.0.0.1\nPort:           0\nVersion:        0.6.7\n\n");
}

// ReadSettings is given the folder, not the file, so the document has to be written under
// kSettingsFileName. The IP is left out, which is why the banner shows the default address.
TEST(Settings, ReadSettingsFillsTheProcessSettingsAndPrintsTheBanner) {
    testing_support::TempFolder folder;
    folder.Write(kSettingsFileName,
                 R"(<Settings><Net><Port value="4242"/></Net><Voln><Seed value="1"/></Voln></Settings>)");
    // Has to be a named object created before ReadSettings, as a temporary would be gone by the
    // next statement. It is destroyed before the folder, in reverse order of declaration.
    const testing_support::SettingsRestored restored;
    // The capture has to start before ReadSettings prints, and GetCapturedStdout below ends it.
    testing::internal::CaptureStdout();
    ReadSettings(folder.path());
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "[ Voln Server ]\nIP:             127.0.0.1\nPort:           4242\nVersion:        0.6.7\n\n");
    EXPECT_EQ(Port(Settings()), 4242);
    EXPECT_EQ(Settings().seed, 1);

    // The seed replaces the time, so the town's sequence is reproducible.
    town::SeedTownRandom();
    // 41 is the first number drawn after seeding with 1. Another draw between the seeding and this
    // line, or a change to the generator, would give a different one.
    EXPECT_EQ(town::TownRandom().Next(), 41);
}

}  // namespace
