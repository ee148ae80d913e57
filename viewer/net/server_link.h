#pragma once
// The viewer's one TCP connection to the server: connect, greeting, node and
// node-object requests. Every wait has a deadline: a connect that is not
// answered, a send that makes no progress, or a reply of which no byte comes
// for `silenceTimeout` while it is awaited ends the connection (one console
// line), as does a broken or oversized reply; every later request then
// returns nothing. A slow reply whose bytes keep coming is never given up.

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "link/silence_clock.h"
#include "node_record.h"
#include "scene/stream_records.h"

// Why the link was given up: the error of the failed call, or a time-out.
struct LinkFailure {
    int error = 0;  // errno of the failed call; 0 when the server closed or was too slow
    bool timedOut = false;
};

// vexo_06's line for a greeting that did not arrive: the call's error, or the
// time-out as its own reason.
std::string NotReceivedLine(const LinkFailure& failure);

class ServerLink {
public:
    ServerLink() = default;
    ServerLink(const ServerLink&) = delete;
    ServerLink& operator=(const ServerLink&) = delete;
    ~ServerLink();

    // Prints the four start-up lines; false when the connection failed.
    bool Connect(const std::string& address, int port);
    // A new connection after a loss, without the start-up lines.
    bool Reconnect(const std::string& address, int port);
    // The earliest edition greets with its own counter value.
    std::string RequestGreeting(std::uint16_t counter = 0);
    std::vector<wire::NodeRecord> RequestNodes(float x, float y, float z, float radius);
    std::vector<ObjectRecordBytes> RequestNodeObjects(const std::vector<std::int32_t>& ids);
    // The earlier editions' object lists: the town around a point, the demo scene.
    std::vector<ObjectRecordBytes> RequestArea(float x, float y, float z, float radius);
    std::vector<ObjectRecordBytes> RequestWholeScene();
    // The whole-scene exchange of a viewer that talks to the server on its
    // window's thread: the first call sends the request, each call waits at
    // most `slice` for the reply, so that frames are drawn while a slow one
    // comes in; the records once it is complete. Only the time spent waiting
    // in these calls counts towards silenceTimeout.
    std::optional<std::vector<ObjectRecordBytes>> ContinueWholeScene(std::chrono::milliseconds slice);

    bool IsConnected() const { return connected; }
    const LinkFailure& Failure() const { return failure; }

    // How long an awaited reply may stay silent (no byte at all) before the
    // connection is given up. Only time spent waiting counts, so a stall of
    // the viewer itself never does.
    std::chrono::milliseconds silenceTimeout{10000};
    // How long a connect may stay unanswered, and a send make no progress.
    std::chrono::milliseconds connectTimeout{10000};
    std::chrono::milliseconds sendTimeout{10000};
    // Print the loss as the end of streaming; off when the caller reconnects
    // and reports the loss itself.
    bool reportLoss = true;
    // Why the last connect failed or the connection was given up.
    const std::string& LostReason() const { return lostReason; }

private:
    bool SendAll(const std::uint8_t* data, std::size_t size);
    bool ReadExact(std::uint8_t* data, std::size_t size);
    // Up to size bytes, waiting until `until` at the latest: the count
    // received, 0 when `until` came first, -1 once the link was given up
    // (silent for silenceTimeout, closed, failed).
    long ReceiveSome(std::uint8_t* data, std::size_t size, std::chrono::steady_clock::time_point until);
    bool ReadCount(std::uint32_t& count, std::size_t recordSize);
    // A count beyond the list cap gives the link up.
    bool CountFits(std::uint32_t count, std::size_t recordSize);
    std::vector<ObjectRecordBytes> ExchangeObjectList(const std::vector<std::uint8_t>& request);
    void StartReply();
    void GiveUp(const char* reason, LinkFailure why);
    bool Open(const std::string& address, int port, bool report);
    // The non-blocking connect with its deadline; errno set on failure.
    bool ConnectWithin(const void* peer, unsigned peerSize);

    int socket = -1;
    bool connected = false;
    LinkFailure failure;
    std::string lostReason;
    SilenceClock replySilence;
    // The whole-scene reply being read across calls.
    bool sceneRequested = false;
    bool sceneCountKnown = false;
    std::vector<std::uint8_t> sceneBytes;
    std::size_t sceneReceived = 0;
};
