#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

// A blocking client of the town protocol over loopback TCP, for tests, the
// load tool and benchmarks. Every wait has a time-out.
class WireClient {
public:
    WireClient() = default;
    explicit WireClient(int fd) : fd_(fd) {}
    WireClient(WireClient&& o) noexcept : fd_(o.fd_) { o.fd_ = -1; }
    WireClient& operator=(WireClient&& o) noexcept;
    ~WireClient();

    static std::optional<WireClient> Connect(uint16_t port, int timeoutMs = 5000);
    // A host name or address of any family; one attempt per resolved address,
    // each bounded by timeoutMs. On failure, error says why.
    static std::optional<WireClient> ConnectTo(const std::string& host, uint16_t port, int timeoutMs,
                                               std::string& error);

    // Why the last read came back without its bytes.
    enum class ReadEnd { None, Closed, TimedOut, TooLong };

    bool Send(std::span<const uint8_t> bytes);
    // Exactly out.size() bytes, or false on a closed socket or the time-out.
    bool ReadExact(std::span<uint8_t> out, int timeoutMs);
    // One whole message (header and payload); nullopt on close or time-out.
    // A length above maxLength is refused without reading the body.
    std::optional<std::vector<uint8_t>> ReadMessage(int timeoutMs, uint32_t maxLength = 1u << 30);
    // True when nothing arrives within timeoutMs (the connection stays open).
    bool NothingArrives(int timeoutMs);
    // True when the server closes the connection within timeoutMs (bytes
    // before the close are skipped).
    bool ClosedByPeer(int timeoutMs);
    void Close();
    int Fd() const { return fd_; }
    ReadEnd LastReadEnd() const { return lastReadEnd_; }

private:
    // Waits until readable; false on the time-out.
    bool WaitReadable(int timeoutMs);

    int fd_ = -1;
    ReadEnd lastReadEnd_ = ReadEnd::None;
};
