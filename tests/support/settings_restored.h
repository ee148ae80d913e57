#pragma once
// The process-wide server settings as they were before a test changed them,
// put back when the test's scope ends: also after a failed ASSERT, so that a
// failure never leaks into the cases that follow in the same process.
#include "server_settings.h"

namespace testing_support {

class SettingsRestored {
public:
    SettingsRestored() : saved_(Settings()) {}
    ~SettingsRestored() { Settings() = saved_; }
    SettingsRestored(const SettingsRestored&) = delete;
    SettingsRestored& operator=(const SettingsRestored&) = delete;

private:
    ServerSettings saved_;
};

}  // namespace testing_support
