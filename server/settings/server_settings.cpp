/*
 * Holds the one settings object, built on the first call.
 */
#include "server_settings.h"

ServerSettings& Settings() {
    static ServerSettings settings;
    return settings;
}
