#pragma once
// One request and its whole reply, each wait bounded by what is left of a
// series' deadline.
#include <chrono>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "wire_client.h"

// The time one reply may take, cut short by the deadline of the whole series.
class ReplyDeadline {
public:
    using Clock = std::chrono::steady_clock;

    // deadlineMs counts from now; 0: the series has none.
    ReplyDeadline(int replyTimeoutMs, int deadlineMs) : replyTimeoutMs_(replyTimeoutMs), deadlineMs_(deadlineMs) {}

    // The wait for the next reply.
    int WaitMs() const;
    int ReplyTimeoutMs() const { return replyTimeoutMs_; }
    int DeadlineMs() const { return deadlineMs_; }

private:
    int replyTimeoutMs_;
    int deadlineMs_;
    Clock::time_point start_ = Clock::now();
};

// Why an exchange gave no reply.
enum class ExchangeFailure {
    NotSent,       // the connection was closed before the request went out
    Closed,        // closed before the reply was whole
    TooLong,       // the reply announced more than maxLength
    Silent,        // no whole reply within the reply time-out
    PastDeadline,  // the series' deadline ran out first
};

struct ExchangeResult {
    std::optional<std::vector<uint8_t>> reply;  // the whole message, header included
    ExchangeFailure failure = ExchangeFailure::Silent;  // when there is no reply
};

// The reply's length is checked against maxLength before its body is read.
ExchangeResult Exchange(WireClient& client, std::span<const uint8_t> request, uint32_t maxLength,
                        const ReplyDeadline& deadline);
