#pragma once
// An object record waits for the main thread exactly as it came off the wire.
#include "object_record.h"

#include <array>
#include <cstdint>

using ObjectRecordBytes = std::array<std::uint8_t, wire::ObjectRecord::kSize>;
