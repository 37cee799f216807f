/*
 * Hashes a byte buffer with OpenSSL's SHA-256 and returns 64 lowercase hex digits.
 */
#include "decode_support.h"

#include <openssl/sha.h>

namespace lzh_test {

std::string Sha256Hex(const Bytes& data) {
  unsigned char digest[SHA256_DIGEST_LENGTH];
  SHA256(data.data(), data.size(), digest);
  static const char kHex[] = "0123456789abcdef";
  std::string hex;
  for (unsigned char byte : digest) {
    // High half first, so 0x0A gives "0a", leading zero kept.
    hex += kHex[byte >> 4];
    hex += kHex[byte & 15];
  }
  return hex;
}

}  // namespace lzh_test
