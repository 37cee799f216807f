// -lh4-, -lh5-, -lh6- and -lh7-: LZ77 over a 4 to 64 KB window, the literals, match lengths and
// match positions coded with static Huffman codes that each block sends first.
#include <algorithm>
#include <memory>

#include "lzh/decode_huffman_internal.h"
#include "lzh/decode_internal.h"

namespace lzh {
namespace {

constexpr unsigned kCharCodes = 510;  // 256 literals, then match lengths 3 to 256
constexpr unsigned kTempCodes = 19;   // code-length codes for the char table
constexpr unsigned kMaxPosCodes = 17;
constexpr unsigned kCharTableBits = 12;
constexpr unsigned kSmallTableBits = 8;
constexpr unsigned kMinMatch = 3;

struct Tables {
  uint16_t charTable[1 << kCharTableBits];
  uint16_t charTree[2 * HuffmanTable::TreeNodes(kCharCodes)];
  uint16_t tempTable[1 << kSmallTableBits];
  uint16_t tempTree[2 * HuffmanTable::TreeNodes(kTempCodes)];
  uint16_t posTable[1 << kSmallTableBits];
  uint16_t posTree[2 * HuffmanTable::TreeNodes(kMaxPosCodes)];
  uint8_t lengths[kCharCodes];
};

class BlockReader {
 public:
  BlockReader(Tables& t, unsigned posCodes)
      : t_(t),
        charCode_(t.charTable, kCharTableBits, t.charTree, kCharCodes),
        tempCode_(t.tempTable, kSmallTableBits, t.tempTree, kTempCodes),
        posCode_(t.posTable, kSmallTableBits, t.posTree, kMaxPosCodes),
        posCodes_(posCodes),
        posCountBits_(posCodes > 14 ? 5 : 4) {}

  DecodeStatus Run(BitReader& in, OutputWindow& out);

 private:
  bool ReadBlockTables(BitReader& in) {
    return ReadSmallTable(in, tempCode_, kTempCodes, 5, 3) && ReadCharTable(in) &&
           ReadSmallTable(in, posCode_, posCodes_, posCountBits_, 0);
  }
  // The code-length table and the position table: a count, then 3-bit lengths with longer ones
  // continued in unary. After the length at index `gap` (the temp table only) a 2-bit count of
  // zero lengths follows.
  bool ReadSmallTable(BitReader& in, HuffmanTable& code, unsigned symbols, unsigned countBits,
                      unsigned gap);
  bool ReadCharTable(BitReader& in);

  Tables& t_;
  HuffmanTable charCode_;
  HuffmanTable tempCode_;
  HuffmanTable posCode_;
  unsigned posCodes_;
  unsigned posCountBits_;
};

bool BlockReader::ReadSmallTable(BitReader& in, HuffmanTable& code, unsigned symbols,
                                 unsigned countBits, unsigned gap) {
  unsigned count = in.Read(countBits);
  if (count == 0) {
    unsigned only = in.Read(countBits);
    if (only >= symbols) return false;
    code.SetSingle(only);
    return true;
  }
  if (count > symbols) return false;
  std::fill(t_.lengths, t_.lengths + symbols, uint8_t{0});
  for (unsigned i = 0; i < count;) {
    unsigned length = in.Read(3);
    if (length == 7) {
      while (in.Read(1)) {
        if (++length > 16) return false;
      }
    }
    t_.lengths[i++] = static_cast<uint8_t>(length);
    // Encoders may announce zeros past the count here; they are zeros anyway.
    if (i == gap) i += in.Read(2);
  }
  return code.Build(t_.lengths, symbols);
}

bool BlockReader::ReadCharTable(BitReader& in) {
  unsigned count = in.Read(9);
  if (count == 0) {
    unsigned only = in.Read(9);
    if (only >= kCharCodes) return false;
    charCode_.SetSingle(only);
    return true;
  }
  if (count > kCharCodes) return false;
  std::fill(t_.lengths, t_.lengths + kCharCodes, uint8_t{0});
  for (unsigned i = 0; i < count;) {
    int t = tempCode_.Decode(in);
    if (t < 0) return false;
    if (t > 2) {
      t_.lengths[i++] = static_cast<uint8_t>(t - 2);
      continue;
    }
    unsigned zeros = t == 0 ? 1 : t == 1 ? in.Read(4) + 3 : in.Read(9) + 20;
    i += std::min(zeros, count - i);
  }
  return charCode_.Build(t_.lengths, kCharCodes);
}

DecodeStatus BlockReader::Run(BitReader& given, OutputWindow& givenOut) {
  BitReader in = given;
  OutputWindow out = givenOut;
  DecodeStatus status = DecodeStatus::kOk;
  uint32_t blockLeft = 0;
  while (out.Left() > 0) {
    if (blockLeft == 0) {
      // The tables are read through the reader that was given, once a block.
      given = in;
      blockLeft = given.Read(16);
      // A block of no symbols is sent by no encoder, and decoders disagree on its meaning.
      const bool good = blockLeft != 0 && ReadBlockTables(given);
      in = given;
      if (!good) {
        status = Fault(in);
        break;
      }
    }
    --blockLeft;
    int c = charCode_.Decode(in, kCharTableBits);
    if (c < 0) {
      status = Fault(in);
      break;
    }
    if (c < 256) {
      out.Put(static_cast<uint8_t>(c));
    } else {
      uint32_t length = static_cast<uint32_t>(c) - 256 + kMinMatch;
      int p = posCode_.Decode(in, kSmallTableBits);
      if (p < 0) {
        status = Fault(in);
        break;
      }
      uint32_t back = p < 2 ? static_cast<uint32_t>(p)
                            : (1u << (p - 1)) + in.Read(static_cast<unsigned>(p - 1));
      out.Copy(back + 1, length);
    }
    if (in.Overrun()) {
      status = DecodeStatus::kTruncated;
      break;
    }
  }
  given = in;
  givenOut = out;
  return status;
}

}  // namespace

DecodeStatus DecodeLh5(BitReader& in, OutputWindow& out, unsigned windowBits) {
  std::unique_ptr<Tables> tables(new Tables);
  // -lh4- shares -lh5-'s position alphabet; its window is the 8 KB of -lh5- here, which costs
  // nothing for streams that keep to their 4 KB.
  BlockReader reader(*tables, windowBits + 1);
  return reader.Run(in, out);
}

}  // namespace lzh
