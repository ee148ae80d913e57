/*
 * Covers what happens in town-export before and around the download: reading the command line, and
 * splitting the list of served nodes into batches. ParseExportOptions gives either options or an
 * error text, and the tables pair argument lists with the expected outcome. NodeBatches is checked
 * on node ids and object counts alone, without a server.
 */
#include "export_options.h"

#include <gtest/gtest.h>

#include "town_download.h"

namespace {

// When ok is false the fields after it are not compared. For around only its presence is checked,
// not the three numbers.
struct OptionsCase {
    std::vector<std::string> args;
    bool ok;
    std::string host;
    uint16_t port;
    std::string output;
    bool around;
};

// Ports run from 1 to 65535, and a host without one gets 27000. An IPv6 address needs brackets to
// carry a port; bare ::1 is taken whole as the host. A leading minus is fine for a coordinate, as
// in -5.5, but the radius may not be negative. With one number short, --around meets -o where the
// third should be and is refused.
TEST(ExportOptions, Table) {
    const OptionsCase cases[] = {
        {{"-o", "t.glb"}, true, "127.0.0.1", 27000, "t.glb", false},
        {{"--server", "example.test:27001", "--output", "a.glb"}, true, "example.test", 27001, "a.glb", false},
        {{"--server", "[::1]:900", "-o", "a.glb"}, true, "::1", 900, "a.glb", false},
        {{"--server", "hostonly", "-o", "a.glb"}, true, "hostonly", 27000, "a.glb", false},
        {{"--around", "10", "-5.5", "150", "-o", "a.glb"}, true, "127.0.0.1", 27000, "a.glb", true},
        {{"--server", "h:0", "-o", "a.glb"}, false, "", 0, "", false},
        {{"--server", "h:65536", "-o", "a.glb"}, false, "", 0, "", false},
        {{"--server", "h:", "-o", "a.glb"}, false, "", 0, "", false},
        {{"--server", "::1", "-o", "a.glb"}, true, "::1", 27000, "a.glb", false},
        {{"--server"}, false, "", 0, "", false},
        {{"--around", "1", "2", "-o", "a.glb"}, false, "", 0, "", false},
        {{"--around", "1", "2", "-3", "-o", "a.glb"}, false, "", 0, "", false},
        {{"--around", "1", "nan", "3", "-o", "a.glb"}, false, "", 0, "", false},
        {{"--around", "1", "2", "3x", "-o", "a.glb"}, false, "", 0, "", false},
        {{}, false, "", 0, "", false},
        {{"-o"}, false, "", 0, "", false},
        {{"--frobnicate", "-o", "a.glb"}, false, "", 0, "", false},
    };
    for (const OptionsCase& c : cases) {
        std::string line;
        for (const auto& a : c.args) line += a + " ";
        SCOPED_TRACE(line);
        const ParsedExportOptions p = ParseExportOptions(c.args);
        // ASSERT rather than EXPECT, because the lines below dereference the options. A refusal
        // must also come with a message.
        ASSERT_EQ(p.options.has_value(), c.ok) << p.error;
        if (!c.ok) {
            EXPECT_FALSE(p.error.empty());
            continue;
        }
        EXPECT_EQ(p.options->host, c.host);
        EXPECT_EQ(p.options->port, c.port);
        EXPECT_EQ(p.options->output, c.output);
        EXPECT_EQ(p.options->around.has_value(), c.around);
    }
}

// A deadline that was not given reads as 0, so an explicit 0 is refused along with negative,
// fractional and empty values.
TEST(ExportOptions, DeadlineIsAWholeNumberOfSeconds) {
    const struct {
        std::vector<std::string> args;
        int seconds;  // -1: refused
    } cases[] = {
        {{"-o", "a.glb"}, 0},
        {{"--deadline", "90", "-o", "a.glb"}, 90},
        {{"--deadline", "0", "-o", "a.glb"}, -1},
        {{"--deadline", "-5", "-o", "a.glb"}, -1},
        {{"--deadline", "1.5", "-o", "a.glb"}, -1},
        {{"--deadline", "", "-o", "a.glb"}, -1},
        {{"-o", "a.glb", "--deadline"}, -1},
    };
    for (const auto& c : cases) {
        const ParsedExportOptions p = ParseExportOptions(c.args);
        ASSERT_EQ(p.options.has_value(), c.seconds >= 0) << c.args.size() << " " << p.error;
        if (p.options) {
            EXPECT_EQ(p.options->deadlineSeconds, c.seconds);
        }
    }
}

// Both parse without -o, although the table above refuses an empty argument list for lack of it.
TEST(ExportOptions, HelpAndVersionNeedNoOutput) {
    EXPECT_TRUE(ParseExportOptions({"--help"}).options->help);
    EXPECT_TRUE(ParseExportOptions({"--version"}).options->version);
}

// Batches keep the order of the nodes and close when the next node would pass either limit. With
// counts 3, 3, 3 and a limit of 6, nodes 0 and 1 fill the first batch exactly and node 2 would
// make 9, so it starts another. Nodes without objects still count towards the id limit: five with
// a limit of 2 give batches of 2, 2 and 1. No nodes give no batch, not an empty one.
TEST(NodeBatches, BoundedByObjectsAndIds) {
    auto nodes = [](std::vector<uint32_t> counts) {
        std::vector<ServedNode> n;
        // Each node's id is its index, so the expected batches can be read as positions in the
        // list of counts.
        for (uint32_t i = 0; i < counts.size(); ++i) n.push_back({i, {}, {}, counts[i]});
        return n;
    };
    struct Case {
        std::vector<uint32_t> counts;
        size_t maxObjects, maxIds;
        std::vector<std::vector<uint32_t>> batches;
    };
    const Case cases[] = {
        {{}, 10, 10, {}},
        {{3, 3, 3}, 10, 10, {{0, 1, 2}}},
        {{3, 3, 3}, 6, 10, {{0, 1}, {2}}},
        {{20, 1, 1}, 10, 10, {{0}, {1, 2}}},  // a node larger than a batch goes alone
        {{1, 20, 1}, 10, 10, {{0}, {1}, {2}}},
        {{0, 0, 0, 0, 0}, 10, 2, {{0, 1}, {2, 3}, {4}}},
    };
    for (const Case& c : cases) EXPECT_EQ(NodeBatches(nodes(c.counts), c.maxObjects, c.maxIds), c.batches);
}

}  // namespace
