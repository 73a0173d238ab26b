#pragma once

#include <cstdint>
#include <vector>

namespace TestSupport {

// A controller-board frame as it crosses the line: 0xFA, the payload's length, its CRC-8, the
// payload. The CRC is worked out here on its own, not by the program's code under test.
std::vector<uint8_t> BoardFrame(const std::vector<uint8_t>& payload);

}  // namespace TestSupport
