// The check sums that the package builder puts in the record's spare fields: SpareWord1 over
// the stub, SpareWord2 over the record itself (counting SpareWord2 as 0), SpareLong over the
// archiver (low word) and the read-me (high word, 0 without one), each segment with its length
// field. CRC-16 with the polynomial 0xA001 from the start value 0xFFFF.
#pragma once

#include <cstdint>

#include "installer/configuration.h"

uint16_t Crc16(uint16_t crc, const uint8_t* data, uint16_t length);

// Compares the package file of the given length (StubLength set, the record read) with the
// check sums; kDamaged on a mismatch.
Reading VerifyChecks(platform::File file, int32_t fileLength);
