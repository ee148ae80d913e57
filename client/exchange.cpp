/*
 * Sends one request, waits for its reply no longer than the series' deadline allows, and turns a
 * missing reply into the reason for it.
 */
#include "exchange.h"

#include <algorithm>

int ReplyDeadline::WaitMs() const {
    if (deadlineMs_ <= 0) return replyTimeoutMs_;
    const auto spent = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start_).count();
    // With a 300 ms reply time-out and a 1000 ms deadline, 800 ms spent leaves 200. Past the
    // deadline the clamp gives 0 instead of a negative wait.
    return int(std::clamp<long long>(deadlineMs_ - spent, 0, replyTimeoutMs_));
}

ExchangeResult Exchange(WireClient& client, std::span<const uint8_t> request, uint32_t maxLength,
                        const ReplyDeadline& deadline) {
    ExchangeResult result;
    if (!client.Send(request)) {
        result.failure = ExchangeFailure::NotSent;
        return result;
    }
    // Kept in a variable because the time left shrinks: the choice between PastDeadline and Silent
    // must look at the wait that was really used.
    const int waitMs = deadline.WaitMs();
    result.reply = client.ReadMessage(waitMs, maxLength);
    if (result.reply) return result;
    switch (client.LastReadEnd()) {
        case WireClient::ReadEnd::Closed:
            result.failure = ExchangeFailure::Closed;
            break;
        case WireClient::ReadEnd::TooLong:
            result.failure = ExchangeFailure::TooLong;
            break;
        default:
            // A wait cut short by the whole deadline ended for the deadline.
            result.failure = waitMs < deadline.ReplyTimeoutMs() ? ExchangeFailure::PastDeadline
                                                                : ExchangeFailure::Silent;
    }
    return result;
}
