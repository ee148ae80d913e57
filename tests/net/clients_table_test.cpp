/*
 * Pins down, character by character, how client statistics become a text table and how that table
 * is written to a stream. The formatting tests pass a map, a time in milliseconds and the number
 * of clients shown before to FormatClientsTable, then compare the lines with fixed text. The
 * writer tests send frames to a temporary file and build the expected output from
 * FormatClientsTable itself, so they check only what the writer adds or leaves out and rely on the
 * earlier tests for the layout.
 */
#include "clients_table.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

namespace net {
namespace {

// The width of 77 is repeated in the header text and in the padding counts below; a changed column
// means changing them together.
const std::string kBorder(77, '-');
const std::string kHeader = "|  # |              IP |     data(Kb) | speed(Kb/s) | ping(ms) |  uptime(s) |";
const std::string kBlank(77, ' ');

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    // getline returns a last line even when its newline is missing, so only this check notices an
    // unterminated table.
    EXPECT_TRUE(text.empty() || text.back() == '\n');
    return lines;
}

// Keys start at 10, which leaves room for a test to insert a smaller one. With startMs left at 0,
// the time passed to the formatter is the uptime itself.
ClientsMap Clients(int count, int32_t startMs = 0) {
    ClientsMap m;
    for (int i = 0; i < count; ++i) {
        ClientStats s;
        s.address = "127.0.0." + std::to_string(i + 1);
        s.startMs = s.lastMs = startMs;
        m[10 + i] = s;
    }
    return m;
}

TEST(ClientsTable, NoClientsIsOnePaddedLine) {
    ClientsTableFrame f = FormatClientsTable({}, 1000, 0);
    // 10 characters and 67 spaces make the full 77.
    EXPECT_EQ(f.table, "no clients" + std::string(67, ' ') + "\n");
    EXPECT_EQ(f.blanks, "");
    EXPECT_EQ(f.lineCount, 1u);
}

TEST(ClientsTable, EveryLineIs77Characters) {
    ClientsTableFrame f = FormatClientsTable(Clients(3), 5000, 0);
    std::vector<std::string> lines = Lines(f.table);
    ASSERT_EQ(lines.size(), 7u);
    EXPECT_EQ(lines[0], kBorder);
    EXPECT_EQ(lines[1], kHeader);
    EXPECT_EQ(lines[2], kBorder);
    EXPECT_EQ(lines[6], kBorder);
    for (const auto& line : lines) EXPECT_EQ(line.size(), 77u) << line;
    EXPECT_EQ(f.lineCount, 7u);
}

TEST(ClientsTable, BlankLinesCoverTheLongerTableBefore) {
    // before and now count clients, not lines. Two clients take 6 lines and none takes 1, so going
    // from 2 to 0 leaves 5 to blank.
    struct Case {
        int before, now;
        unsigned blanks;
    } cases[] = {{2, 0, 5}, {3, 2, 1}, {0, 2, 0}, {2, 2, 0}};
    for (const Case& c : cases) {
        ClientsTableFrame f = FormatClientsTable(Clients(c.now), 0, static_cast<unsigned>(c.before));
        std::vector<std::string> blanks = Lines(f.blanks);
        ASSERT_EQ(blanks.size(), c.blanks) << c.before << " then " << c.now;
        for (const auto& line : blanks) EXPECT_EQ(line, kBlank);
        unsigned tableLines = c.now == 0 ? 1 : c.now + 4;
        // The blanks belong to the line count: 1 + 5 = 6 in the first case.
        EXPECT_EQ(f.lineCount, tableLines + c.blanks);
    }
}

TEST(ClientsTable, RowShowsDataSpeedPingAndUptime) {
    ClientsMap m;
    ClientStats s;
    s.address = "127.0.0.1";
    s.startMs = 1000;
    s.lastMs = 1000;
    s.totalKb = 1.5;
    s.pingMs = 120;
    m[7] = s;
    std::vector<std::string> lines = Lines(FormatClientsTable(m, 13500, 0).table);
    ASSERT_EQ(lines.size(), 5u);
    // Uptime is 13500 - 1000 = 12500 ms, shown as 12.50.
    EXPECT_EQ(lines[3], "|  1 |       127.0.0.1 |         1.50 |        0.00 |      120 |      12.50 |");
}

// The milliseconds are made single precision first, then divided in double
// precision: a single-precision division rounds these differently.
TEST(ClientsTable, UptimeIsTheSinglePrecisionMillisecondsOverADoubleThousand) {
    // 45 ms tells the two divisions apart: 45 / 1000 lies just below 0.045 in double precision and
    // gives 0.04, but just above it in single precision, which would give 0.05.
    struct Case {
        int32_t ms;
        const char* shown;
    } cases[] = {{0, "0.00"},
                 {4, "0.00"},
                 {5, "0.01"},
                 {45, "0.04"},
                 {55, "0.06"},
                 {995, "0.99"},
                 {1005, "1.00"},
                 {4995, "5.00"},
                 {12500, "12.50"},
                 {199995, "200.00"},
                 {16777215, "16777.22"},
                 {16777217, "16777.22"},
                 {2147483647, "2147483.65"}};
    for (const Case& c : cases) {
        ClientsMap m = Clients(1);
        const std::string row = Lines(FormatClientsTable(m, c.ms, 0).table).at(3);
        // The search starts one before the closing bar, so it finds the bar that opens the last
        // column.
        const std::string column = row.substr(row.rfind('|', row.size() - 2) + 1);
        char expected[32];
        std::snprintf(expected, sizeof expected, " %10s |", c.shown);
        EXPECT_EQ(column, expected) << c.ms;
    }
}

TEST(ClientsTable, LongestAddressFillsItsColumn) {
    ClientsMap m;
    ClientStats s;
    s.address = "255.255.255.255";
    m[3] = s;
    std::vector<std::string> lines = Lines(FormatClientsTable(m, 0, 0).table);
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(lines[3], "|  1 | 255.255.255.255 |         0.00 |        0.00 |        0 |       0.00 |");
}

TEST(ClientsTable, RowsInSocketOrderNumberedFromOne) {
    ClientsMap m = Clients(2);
    // Key 5 is added last yet must come first: 5, 10, 11 become rows 1, 2, 3.
    m[5] = m[10];
    m[5].address = "10.0.0.9";
    std::vector<std::string> lines = Lines(FormatClientsTable(m, 0, 0).table);
    ASSERT_EQ(lines.size(), 7u);
    EXPECT_NE(lines[3].find("|  1 |        10.0.0.9 |"), std::string::npos);
    EXPECT_NE(lines[5].find("|  3 |       127.0.0.2 |"), std::string::npos) << lines[5];
}

std::string Captured(std::FILE* f) {
    std::fflush(f);
    // A stream just written to must be repositioned before it is read.
    std::rewind(f);
    std::string text;
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) text.append(buf, n);
    return text;
}

TEST(ClientsTableWriter, TerminalRedrawsInPlace) {
    std::FILE* f = std::tmpfile();
    ClientsTableWriter w(f, true);
    w.Start();
    w.Redraw(Clients(2), 0);
    w.Redraw({}, 500);
    std::string text = Captured(f);
    std::string expected = "[ Clients Information ]\n\x1b[?25l";
    expected += FormatClientsTable(Clients(2), 0, 0).table;
    // Up 6 lines, the height of the table for two clients; the single new line and its 5 blanks
    // then cover it exactly.
    expected += "\r\x1b[6A";
    ClientsTableFrame second = FormatClientsTable({}, 500, 2);
    expected += second.table + second.blanks;
    EXPECT_EQ(text, expected);
    std::fclose(f);
}

TEST(ClientsTableWriter, PipeGetsNoControlCodesAndOnlyChangedTables) {
    std::FILE* f = std::tmpfile();
    ClientsTableWriter w(f, false);
    w.Start();
    w.Redraw({}, 0);
    w.Redraw({}, 500);           // same count: nothing
    w.Redraw(Clients(1), 1000);  // changed: printed
    w.Redraw(Clients(2), 1500);  // changed, but within a second of the last
    // Exactly 1000 ms after the last printed table is enough, and the change skipped at 1500 is
    // still pending.
    w.Redraw(Clients(2), 2000);  // printed now
    std::string text = Captured(f);
    EXPECT_EQ(text.find('\x1b'), std::string::npos);
    std::string expected = "[ Clients Information ]\n" + FormatClientsTable({}, 0, 0).table +
                           FormatClientsTable(Clients(1), 1000, 0).table +
                           FormatClientsTable(Clients(2), 2000, 0).table;
    EXPECT_EQ(text, expected);
    std::fclose(f);
}

}  // namespace
}  // namespace net
