#pragma once

#include <cstddef>
#include <cstdint>

namespace lzh {

// The archive's CRC-16: polynomial 0xA001 (reflected 0x8005), initial value 0, no final XOR.
uint16_t Crc16(uint16_t crc, const uint8_t* data, size_t length);

}  // namespace lzh
