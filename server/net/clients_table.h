#pragma once
#include <cstdint>
#include <cstdio>
#include <functional>
#include <map>
#include <stop_token>
#include <string>

#include "client_stats.h"

namespace net {

// The clients, keyed by socket: the table lists them in key order.
using ClientsMap = std::map<int, ClientStats>;

struct ClientsTableFrame {
    std::string table;       // "no clients", or borders, header and one row per client
    std::string blanks;      // blank lines that cover what the previous, longer table left
    unsigned lineCount = 0;  // lines of table and blanks together
};

inline constexpr const char* kClientsTitle = "[ Clients Information ]";

// One redraw; lastRowCount is the number of clients the previous redraw showed.
ClientsTableFrame FormatClientsTable(const ClientsMap& clients, int32_t nowMs, unsigned lastRowCount);

// Draws the table on a console. On a terminal each frame is written over the
// previous one (the cursor is moved back up over the lines printed last time);
// into a file or pipe no control codes are written and a table is printed only
// when the number of clients changed, at most once a second.
class ClientsTableWriter {
public:
    ClientsTableWriter(std::FILE* out, bool terminal) : out_(out), terminal_(terminal) {}
    // Title, and the hidden cursor on a terminal.
    void Start();
    void Redraw(const ClientsMap& clients, int32_t nowMs);
    // The cursor shown again on a terminal.
    void Finish();

private:
    std::FILE* out_;
    bool terminal_;
    unsigned lastRowCount_ = 0;
    unsigned linesOnScreen_ = 0;
    bool printedOnce_ = false;
    int32_t lastPrintMs_ = 0;
};

// Thread body: redraws standard output every 500 ms until stop is requested,
// then shows the cursor again. snapshot copies the clients under their lock.
void ClientsTableLoop(const std::function<ClientsMap()>& snapshot, std::stop_token stop);

}  // namespace net
