#pragma once
// Asks a running server what a real viewer asks first: a server that crashed,
// hangs or serves garbage after a test's hostile input fails here.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>

#include "message_framing.h"
#include "wire_client.h"

namespace testing_support {

inline testing::AssertionResult AnswersAGreeting(uint16_t port, int timeoutMs = 10000) {
    auto client = WireClient::Connect(port, timeoutMs);
    if (!client) return testing::AssertionFailure() << "no connection to port " << port;
    if (!client->Send(wire::GreetingRequest())) return testing::AssertionFailure() << "the greeting request not sent";
    const auto reply = client->ReadMessage(timeoutMs);
    if (!reply) return testing::AssertionFailure() << "no reply to the greeting request";
    const auto view = wire::ParseMessage(*reply);
    const auto expected = wire::EncodeGreeting(wire::GreetingText());
    if (!view || view->header.Type() != wire::MessageType::Greeting ||
        !std::equal(view->payload.begin(), view->payload.end(), expected.begin(), expected.end()))
        return testing::AssertionFailure() << "not the greeting: " << reply->size() << " bytes";
    return testing::AssertionSuccess();
}

}  // namespace testing_support
