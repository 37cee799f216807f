// -lh1- (LHarc 1.x): LZ77 over a 4 KB window; literals and match lengths in an adaptive Huffman
// code that both sides update after every symbol, positions in a fixed code plus 6 raw bits.
// The update rule has to match LHarc's bit for bit, or every later symbol decodes wrongly.
#include <algorithm>
#include <memory>

#include "lzh/decode_huffman_internal.h"
#include "lzh/decode_internal.h"

namespace lzh {
namespace {

constexpr unsigned kSymbols = 314;             // 256 literals, then match lengths 3 to 60
constexpr unsigned kNodes = 2 * kSymbols - 1;  // leaves and inner nodes of the tree
constexpr unsigned kRoot = kNodes - 1;
constexpr unsigned kRebuildAt = 0x8000;  // root frequency that halves all counts
constexpr unsigned kPositionCodes = 64;

// The tree is kept as LZHUF keeps it: nodes sorted by frequency, so that an update only has to
// swap a node with the last one of its frequency. son[] >= kNodes marks a leaf (symbol + kNodes).
struct AdaptiveTree {
  uint16_t freq[kNodes + 1];
  uint16_t parent[kNodes + kSymbols];
  uint16_t son[kNodes];

  void Start() {
    for (unsigned i = 0; i < kSymbols; ++i) {
      freq[i] = 1;
      son[i] = static_cast<uint16_t>(i + kNodes);
      parent[i + kNodes] = static_cast<uint16_t>(i);
    }
    for (unsigned i = 0, j = kSymbols; j <= kRoot; i += 2, ++j) {
      freq[j] = static_cast<uint16_t>(freq[i] + freq[i + 1]);
      son[j] = static_cast<uint16_t>(i);
      parent[i] = parent[i + 1] = static_cast<uint16_t>(j);
    }
    freq[kNodes] = 0xFFFF;  // a sentinel that stops the search in Update()
    parent[kRoot] = 0;
  }

  // Halves the frequencies and builds the tree anew from the leaves.
  void Rebuild() {
    unsigned j = 0;
    for (unsigned i = 0; i < kNodes; ++i) {
      if (son[i] >= kNodes) {
        freq[j] = static_cast<uint16_t>((freq[i] + 1) / 2);
        son[j] = son[i];
        ++j;
      }
    }
    for (unsigned i = 0, k = kSymbols; k < kNodes; i += 2, ++k) {
      auto f = static_cast<uint16_t>(freq[i] + freq[i + 1]);
      unsigned at = k;
      while (f < freq[at - 1]) --at;
      std::copy_backward(freq + at, freq + k, freq + k + 1);
      std::copy_backward(son + at, son + k, son + k + 1);
      freq[at] = f;
      son[at] = static_cast<uint16_t>(i);
    }
    for (unsigned i = 0; i < kNodes; ++i) {
      unsigned k = son[i];
      parent[k] = static_cast<uint16_t>(i);
      if (k < kNodes) parent[k + 1] = static_cast<uint16_t>(i);
    }
  }

  void Update(unsigned symbol) {
    if (freq[kRoot] == kRebuildAt) Rebuild();
    unsigned c = parent[symbol + kNodes];
    do {
      unsigned k = ++freq[c];
      unsigned l = c + 1;
      if (k > freq[l]) {
        while (k > freq[++l]) {
        }
        --l;
        freq[c] = freq[l];
        freq[l] = static_cast<uint16_t>(k);
        unsigned i = son[c];
        parent[i] = static_cast<uint16_t>(l);
        if (i < kNodes) parent[i + 1] = static_cast<uint16_t>(l);
        unsigned j = son[l];
        son[l] = static_cast<uint16_t>(i);
        parent[j] = static_cast<uint16_t>(c);
        if (j < kNodes) parent[j + 1] = static_cast<uint16_t>(c);
        son[c] = static_cast<uint16_t>(j);
        c = l;
      }
      c = parent[c];
    } while (c != 0);
  }

  unsigned DecodeSymbol(BitReader& in) {
    unsigned c = son[kRoot];
    while (c < kNodes) c = son[c + in.Read(1)];
    c -= kNodes;
    Update(c);
    return c;
  }
};

struct Lh1State {
  AdaptiveTree tree;
  uint16_t posTable[256];
  uint16_t posTree[2 * HuffmanTable::TreeNodes(kPositionCodes)];
};

// The upper 6 bits of a position: 1 code of 3 bits, 3 of 4, 8 of 5, 12 of 6, 24 of 7, 16 of 8.
void BuildPositionLengths(uint8_t* lengths) {
  static constexpr uint8_t kPerLength[] = {1, 3, 8, 12, 24, 16};
  unsigned s = 0;
  for (unsigned i = 0; i < sizeof kPerLength; ++i) {
    for (unsigned n = 0; n < kPerLength[i]; ++n) lengths[s++] = static_cast<uint8_t>(i + 3);
  }
}

}  // namespace

DecodeStatus DecodeLh1(BitReader& in, OutputWindow& out, unsigned /*windowBits*/) {
  std::unique_ptr<Lh1State> state(new Lh1State);
  state->tree.Start();
  uint8_t lengths[kPositionCodes];
  BuildPositionLengths(lengths);
  HuffmanTable position(state->posTable, 8, state->posTree, kPositionCodes);
  position.Build(lengths, kPositionCodes);

  while (out.Left() > 0) {
    unsigned c = state->tree.DecodeSymbol(in);
    if (c < 256) {
      out.Put(static_cast<uint8_t>(c));
    } else {
      uint32_t length = c - 256 + 3;
      int upper = position.Decode(in);
      uint32_t back = static_cast<uint32_t>(upper) << 6 | in.Read(6);
      out.Copy(back + 1, length);
    }
    if (in.Overrun()) return DecodeStatus::kTruncated;
  }
  return DecodeStatus::kOk;
}

}  // namespace lzh
