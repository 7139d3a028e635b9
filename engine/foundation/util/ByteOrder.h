#pragma once
// Integer fields of 1 to 8 bytes in either byte order. A count above 8 is taken as 8; a count below 1
// reads 0 and writes nothing.
#include <cstdint>

uint64_t readLittleEndianInt(const uint8_t* bytes, int n);
uint64_t readBigEndianInt(const uint8_t* bytes, int n);
void writeLittleEndianInt(uint8_t* bytes, uint64_t value, int n);
void writeBigEndianInt(uint8_t* bytes, uint64_t value, int n);
