// Small text helpers shared by the toolkit and the installer (the core has no <cctype>, no
// printf-style formatting and no floating point).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

char UpperChar(char c);
std::string UpperCase(std::string_view text);
std::string TrimRight(std::string_view text);
std::string TrimLeft(std::string_view text);
std::string Trim(std::string_view text);
std::string PadRight(std::string_view text, size_t width);
// Decimal form of a signed number.
std::string Decimal(int32_t value);
// Centring on the 80-column screen: rounded = (80 - length) / 2 to the nearest whole number, a
// half to the even neighbour; truncated = (80 - length) \ 2.
int CentreRounded(int length);
int CentreTruncated(int length);
// Little-endian integers in byte strings.
int16_t ReadLe16(const uint8_t* bytes);
int32_t ReadLe32(const uint8_t* bytes);
