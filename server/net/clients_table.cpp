/*
 * Formats the clients as a text table and writes it to a console or a log. ClientsTableLoop takes
 * a snapshot twice a second and hands it to Redraw, which remembers the previous row count to
 * decide on blank lines or on printing at all. On a terminal Start hides the cursor, so Finish has
 * to follow it.
 */
#include "clients_table.h"

#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <mutex>

#include "server_clock.h"

namespace net {

namespace {

// The fixed lines are 77 columns wide, like a row whose values fit their columns, so that each
// covers what it is written over.
const std::string kBorder(77, '-');
const std::string kHeader = "|  # |              IP |     data(Kb) | speed(Kb/s) | ping(ms) |  uptime(s) |";
const std::string kBlank(77, ' ');
const std::string kNoClients = "no clients" + std::string(67, ' ');

std::string Row(int number, const ClientStats& c, int32_t nowMs) {
    char line[160];
    // Single precision first, then a double division: the rounding users know.
    const double uptime = static_cast<float>(nowMs - c.startMs) / 1000.0;
    std::snprintf(line, sizeof line, "| %2i | %15s | %12.2f | %11.2f | %8i | %10.2f |\n", number, c.address.c_str(),
                  c.totalKb, Speed(c, nowMs), static_cast<int>(c.pingMs), uptime);
    return line;
}

}  // namespace

ClientsTableFrame FormatClientsTable(const ClientsMap& clients, int32_t nowMs, unsigned lastRowCount) {
    ClientsTableFrame frame;
    unsigned n = static_cast<unsigned>(clients.size());
    if (n > 0) {
        frame.table = kBorder + "\n" + kHeader + "\n" + kBorder + "\n";
        int number = 1;
        for (const auto& [socket, stats] : clients) frame.table += Row(number++, stats, nowMs);
        frame.table += kBorder + "\n";
        // Two borders and the header above the rows, one border below.
        frame.lineCount = n + 4;
    } else {
        frame.table = kNoClients + "\n";
        frame.lineCount = 1;
    }
    if (lastRowCount > n) {
        // From three clients to one, 7 lines shrink to 5 and need 2 blanks. From three to none,
        // the borders and header go too: 1 line plus 3 + 3 blanks makes 7 again.
        unsigned blanks = lastRowCount - n + (n == 0 ? 3 : 0);
        for (unsigned i = 0; i < blanks; ++i) frame.blanks += kBlank + "\n";
        frame.lineCount += blanks;
    }
    return frame;
}

void ClientsTableWriter::Start() {
    std::string text = std::string(kClientsTitle) + "\n";
    if (terminal_) text += "\x1b[?25l";
    std::fputs(text.c_str(), out_);
    std::fflush(out_);
}

void ClientsTableWriter::Redraw(const ClientsMap& clients, int32_t nowMs) {
    ClientsTableFrame frame = FormatClientsTable(clients, nowMs, lastRowCount_);
    unsigned n = static_cast<unsigned>(clients.size());
    if (terminal_) {
        std::string text;
        // The blanks count as well, since the cursor rests below them. Nothing is sent for 0
        // lines, because terminals take a move by 0 as a move by 1.
        if (linesOnScreen_ > 0) text = "\r\x1b[" + std::to_string(linesOnScreen_) + "A";
        text += frame.table + frame.blanks;
        std::fwrite(text.data(), 1, text.size(), out_);
        std::fflush(out_);
        linesOnScreen_ = frame.lineCount;
    } else {
        // A log has nothing to overwrite, so it gets no blank lines.
        bool changed = !printedOnce_ || n != lastRowCount_;
        // Returning before lastRowCount_ is updated keeps a change that came too soon pending for
        // a later redraw.
        if (!changed || (printedOnce_ && static_cast<uint32_t>(nowMs - lastPrintMs_) < 1000u)) return;
        std::fwrite(frame.table.data(), 1, frame.table.size(), out_);
        std::fflush(out_);
        printedOnce_ = true;
        lastPrintMs_ = nowMs;
    }
    lastRowCount_ = n;
}

void ClientsTableWriter::Finish() {
    if (!terminal_) return;
    std::fputs("\x1b[?25h", out_);
    std::fflush(out_);
}

void ClientsTableLoop(const std::function<ClientsMap()>& snapshot, std::stop_token stop) {
    ClientsTableWriter writer(stdout, isatty(STDOUT_FILENO) == 1);
    writer.Start();
    std::mutex m;
    std::condition_variable_any stopped;
    std::unique_lock lock(m);
    while (!stop.stop_requested()) {
        int32_t now = NowMs();
        writer.Redraw(snapshot(), now);
        // The mutex guards no data; the wait merely needs one. With a predicate that stays false,
        // only the timeout or a stop request ends the wait, so stopping does not take the full 500
        // ms.
        stopped.wait_for(lock, stop, std::chrono::milliseconds(500), [] { return false; });
    }
    writer.Finish();
}

}  // namespace net
