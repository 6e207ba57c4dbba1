#pragma once

#include <cstdint>
#include <string>

// Clock text of a number of whole seconds: "00:00:59", "00:59:59", "1:00:00".
std::string FormatSeconds(int32_t seconds);
// Size text of a byte count in bytes, KB, MB or GB (units of 1024).
std::string FormatByteSize(int64_t bytes);
