// Blocks of the -lh5- family: where they end, their three tables, their symbols.
#include <algorithm>
#include <array>
#include <cstring>
#include <utility>

#include "lzh/encode_internal.h"

namespace lzh::encode {

void BitWriter::Drain() {
  if (used_ && !failed_ && !sink_.Write(buffer_, used_)) failed_ = true;
  written_ += used_;
  used_ = 0;
}

void BitWriter::Finish() {
  if (written_ || used_ || bits_) Put(0, 1);  // an empty input stays an empty stream
  if (bits_ >= 8) {
    bits_ -= 8;
    buffer_[used_++] = static_cast<uint8_t>(acc_ >> bits_);
  }
  if (bits_) buffer_[used_++] = static_cast<uint8_t>(acc_ << (8 - bits_));
  bits_ = 0;
  Drain();
}

namespace {

// The char-table lengths as the code-length alphabet sends them: a length L as symbol L + 2,
// runs of zeros as symbols 0 (one), 1 (3-18, 4 more bits) and 2 (20-531, 9 more bits).
struct LengthRuns {
  uint8_t symbol[kNc];
  uint16_t extra[kNc];
  int count = 0;

  void Add(int s, uint32_t value) {
    symbol[count] = static_cast<uint8_t>(s);
    extra[count++] = static_cast<uint16_t>(value);
  }
  // One symbol for this many zeros: 1, 3-18 or 20-531.
  void AddZeros(int zeros) {
    if (zeros == 1) {
      Add(0, 0);
    } else if (zeros <= 18) {
      Add(1, static_cast<uint32_t>(zeros - 3));
    } else {
      Add(2, static_cast<uint32_t>(zeros - 20));
    }
  }
};

// The lengths as runs, each run of zeros sent as split(zeros) adds it.
template <class Split>
void RunsOf(const uint8_t* lengths, int n, LengthRuns& runs, Split split) {
  for (int i = 0; i < n;) {
    if (lengths[i]) {
      runs.Add(lengths[i++] + 2, 0);
      continue;
    }
    int zeros = 0;
    while (i < n && lengths[i] == 0) ++i, ++zeros;
    split(zeros);
  }
}

// Each run of zeros in as few symbols as can hold it.
void RunsOf(const uint8_t* lengths, int n, LengthRuns& runs) {
  RunsOf(lengths, n, runs, [&runs](int zeros) {
    if (zeros <= 2) {
      while (zeros--) runs.AddZeros(1);
    } else if (zeros == 19) {
      runs.AddZeros(1);
      runs.AddZeros(18);
    } else {
      runs.AddZeros(zeros);
    }
  });
}

constexpr uint8_t kRunExtraBits[3] = {0, 4, kCbit};

// The same lengths with each run of zeros split for the fewest bits when a zero alone costs
// c[0] bits, a run of 3-18 c[1] and one of 20-531 c[2], their extra bits included.
void CheapestRunsOf(const uint8_t* lengths, int n, const uint32_t* c, LengthRuns& runs) {
  // cheapest[z]: the fewest bits for z zeros; last[z]: how many the last piece of them holds.
  // Any piece of 20 or more costs the same, so the best start for one is the cheapest prefix.
  uint32_t cheapest[kNc + 1];
  uint16_t last[kNc + 1];
  cheapest[0] = 0;
  uint32_t prefix = UINT32_MAX;
  int prefixAt = 0;
  for (int z = 1; z <= n; ++z) {
    uint32_t best = cheapest[z - 1] + c[0];
    int piece = 1;
    for (int k = 3; k <= 18 && k <= z; ++k) {
      if (cheapest[z - k] + c[1] < best) best = cheapest[z - k] + c[1], piece = k;
    }
    if (z >= 20) {
      if (cheapest[z - 20] < prefix) prefix = cheapest[z - 20], prefixAt = z - 20;
      if (prefix + c[2] < best) best = prefix + c[2], piece = z - prefixAt;
    }
    cheapest[z] = best;
    last[z] = static_cast<uint16_t>(piece);
  }
  RunsOf(lengths, n, runs, [&runs, &last](int zeros) {
    for (int z = zeros; z > 0; z -= last[z]) runs.AddZeros(last[z]);
  });
}

// Bits of the runs under the code lengths tLen.
uint32_t RunBits(const LengthRuns& runs, const uint8_t* tLen) {
  uint32_t bits = 0;
  for (int i = 0; i < runs.count; ++i) {
    const int s = runs.symbol[i];
    bits += tLen[s] + (s < 3 ? kRunExtraBits[s] : 0u);
  }
  return bits;
}

int TrimmedCount(const uint8_t* lengths, int count) {
  while (count > 0 && lengths[count - 1] == 0) --count;
  return count;
}

// The code-length code of the runs; returns how many symbols it uses.
int RunsCode(const LengthRuns& runs, uint8_t* tLen) {
  uint32_t tFreq[kNt] = {};
  for (int i = 0; i < runs.count; ++i) ++tFreq[runs.symbol[i]];
  return BuildCodeLengths(tFreq, kNt, kMaxCodeLength, tLen);
}

// Bits of a code-length or position table as WritePtLengths sends it (or its single-code
// form): special is the index after which two bits tell how many of the next three are zero.
uint32_t PtTableBits(const uint8_t* lengths, int count, int used, unsigned countBits, int special) {
  if (used < 2) return 2 * countBits;
  const int n = TrimmedCount(lengths, count);
  uint32_t bits = countBits;
  for (int i = 0; i < n;) {
    const uint32_t k = lengths[i++];
    bits += k <= 6 ? 3u : k - 3u;
    if (i == special) {
      bits += 2;
      while (i < n && i < special + 3 && lengths[i] == 0) ++i;
    }
  }
  return bits;
}

uint32_t PtTableBits(const uint8_t* tLen, int used) {
  return PtTableBits(tLen, kNt, used, kTbit, 3);
}

// The char table's code lengths: the shortest code under some limit on the longest code, the
// table that sends the lengths counted in. A lower limit makes the rare symbols' lengths
// alike, which the table sends in fewer bits, and often costs the data little. Returns how
// many symbols occur.
int CharLengths(const uint32_t* cFreq, uint8_t* cLen) {
  const int used = BuildCodeLengths(cFreq, kNc, kMaxCodeLength, cLen);
  if (used < 2) return used;
  auto cost = [cFreq](const uint8_t* lengths) {
    uint32_t bits = 0;
    for (int s = 0; s < kNc; ++s) bits += cFreq[s] * lengths[s];
    LengthRuns runs;
    RunsOf(lengths, TrimmedCount(lengths, kNc), runs);
    uint8_t tLen[kNt];
    const int usedT = RunsCode(runs, tLen);
    return bits + RunBits(runs, tLen) + PtTableBits(tLen, usedT);
  };
  uint32_t best = cost(cLen);
  for (int limit = kMaxCodeLength - 1; (1 << limit) >= used; --limit) {
    uint8_t trial[kNc];
    BuildCodeLengths(cFreq, kNc, limit, trial);
    const uint32_t bits = cost(trial);
    if (bits < best) best = bits, std::memcpy(cLen, trial, sizeof trial);
  }
  // Then the lengths that are cheapest when each is priced at what the code-length code of
  // the best so far takes to send it (one round: a second gains a tenth as much). A length
  // that code lacks is priced at about what adding it to the code would cost.
  if (used <= kMaxPricedSymbols) {
    constexpr uint32_t kAbsentLength = 7;
    LengthRuns runs;
    RunsOf(cLen, TrimmedCount(cLen, kNc), runs);
    uint8_t tLen[kNt];
    RunsCode(runs, tLen);
    uint32_t price[kMaxCodeLength + 1];
    for (int l = 1; l <= kMaxCodeLength; ++l) price[l] = tLen[l + 2] ? tLen[l + 2] : kAbsentLength;
    uint32_t bound = 0;  // the best so far under these prices
    for (int s = 0; s < kNc; ++s) bound += cLen[s] ? cFreq[s] * cLen[s] + price[cLen[s]] : 0;
    uint8_t trial[kNc];
    if (BuildPricedLengths(cFreq, kNc, price, trial, bound) >= 2 && cost(trial) < best) {
      std::memcpy(cLen, trial, sizeof trial);
    }
  }
  return used;
}

// How the char table goes out: its lengths as runs, and the code of those runs.
struct CharTable {
  LengthRuns runs;
  uint8_t tLen[kNt];
  int usedT;
  int n;          // lengths sent
  uint32_t bits;  // the table's bits, the code-length table's and the count's included
};

// For lengths of at least two symbols. The runs of zeros are first cut greedily, then again
// for the fewest bits under the code-length code that cut gets, as long as that pays (the
// code changes with the cut).
void PlanCharTable(const uint8_t* cLen, CharTable& table) {
  table.n = TrimmedCount(cLen, kNc);
  LengthRuns& runs = table.runs;
  runs.count = 0;
  RunsOf(cLen, table.n, runs);
  table.usedT = RunsCode(runs, table.tLen);
  uint32_t bits = RunBits(runs, table.tLen) + PtTableBits(table.tLen, table.usedT);
  for (int round = 0; round < 2; ++round) {
    // A run symbol the code lacks would be given a length of about this much.
    constexpr uint32_t kAbsent = 6;
    uint32_t c[3];
    for (int s = 0; s < 3; ++s) {
      c[s] = (table.tLen[s] ? table.tLen[s] : kAbsent) + kRunExtraBits[s];
    }
    LengthRuns trial;
    CheapestRunsOf(cLen, table.n, c, trial);
    uint8_t trialLen[kNt];
    const int trialUsed = RunsCode(trial, trialLen);
    const uint32_t trialBits = RunBits(trial, trialLen) + PtTableBits(trialLen, trialUsed);
    if (trialBits >= bits) break;
    runs = trial;
    std::memcpy(table.tLen, trialLen, sizeof trialLen);
    table.usedT = trialUsed;
    bits = trialBits;
  }
  table.bits = kCbit + bits;
}

int OnlySymbol(const uint32_t* freq, int count) {
  for (int i = 0; i < count; ++i)
    if (freq[i]) return i;
  return 0;
}

}  // namespace

BlockCoder::BlockCoder(const Shape& shape, BitWriter& out, uint32_t capacity)
    : shape_(shape),
      out_(out),
      symbols_(new Symbol[std::min(std::max(capacity, 1u), kMaxBlockSymbols)]),
      capacity_(std::min(std::max(capacity, 1u), kMaxBlockSymbols)) {}

namespace {

// f log2 f in 1/256 bit, looked up for the counts that most symbols of a block have.
constexpr uint32_t kFLogF = 4096;
const uint32_t* FLogFTable() {
  static const auto table = [] {
    std::array<uint32_t, kFLogF> t{};
    const uint16_t* log2 = Log2Table();
    for (uint32_t f = 1; f < kFLogF; ++f) t[f] = f * log2[f];
    return t;
  }();
  return table.data();
}

inline uint32_t FLogF(const uint32_t* table, const uint16_t* log2, uint32_t f) {
  return f < kFLogF ? table[f] : f * Log2Fixed(log2, f);
}

}  // namespace

uint32_t BlockCoder::EstimateBits(uint32_t firstGranule, uint32_t endGranule) const {
  const uint16_t* from = &prefix_[firstGranule * kBins];
  const uint16_t* to = &prefix_[endGranule * kBins];
  uint32_t symbols = std::min(endGranule * kGranule, count_) - firstGranule * kGranule;

  // Entropy of the symbols, sum f log2(total / f) = total log2 total - sum f log2 f, plus
  // what the tables cost, in quarter bits: a little for each used symbol and more for each
  // run of unused ones between them. The figures are below what the tables take, which
  // gives the cuts the entropy does not see (a Huffman code of a block of many symbols
  // falls further short of it) their due: measured best on program text and binaries.
  const uint16_t* log2 = Log2Table();
  const uint32_t* fLogF = FLogFTable();
  uint32_t sumFLogF = 0;
  uint32_t tableQuarters = 4 * 57;
  int last = -1;
  for (int i = 0; i < usedMatchFrom_; ++i) {
    int s = used_[i];
    uint32_t f = uint32_t{to[s]} - from[s];
    if (!f) continue;
    sumFLogF += FLogF(fLogF, log2, f);
    tableQuarters += s > last + 1 ? 9 + 21 : 9;
    last = s;
  }
  uint32_t bits = symbols * Log2Fixed(log2, symbols) - sumFLogF;
  uint32_t matches = 0;
  sumFLogF = 0;
  for (int i = usedMatchFrom_; i < usedCount_; ++i) {
    uint32_t f = uint32_t{to[used_[i]]} - from[used_[i]];
    if (!f) continue;
    matches += f;
    sumFLogF += FLogF(fLogF, log2, f);
    tableQuarters += 9;
  }
  if (matches) bits += matches * Log2Fixed(log2, matches) - sumFLogF;
  return (bits >> 8) + tableQuarters / 4;
}

void BlockCoder::Counts(uint32_t firstGranule, uint32_t endGranule, uint32_t* cFreq,
                        uint32_t* pFreq) const {
  const uint16_t* from = &prefix_[firstGranule * kBins];
  const uint16_t* to = &prefix_[endGranule * kBins];
  for (int s = 0; s < kNc; ++s) cFreq[s] = uint32_t{to[s]} - from[s];
  for (int p = 0; p < shape_.np; ++p) pFreq[p] = uint32_t{to[kNc + p]} - from[kNc + p];
}

void BlockCoder::StartGranule() {
  size_t row = count_ / kGranule * kBins;
  if (granuleCounts_.size() < row + kBins) granuleCounts_.resize(row + kBins);
  std::fill(granuleCounts_.begin() + row, granuleCounts_.begin() + row + kBins, 0);
}

void BlockCoder::Grow() {
  if (capacity_ == kMaxBlockSymbols) {
    Flush(false);
    return;
  }
  capacity_ = std::min(2 * capacity_, kMaxBlockSymbols);
  std::unique_ptr<Symbol[]> larger(new Symbol[capacity_]);
  std::memcpy(larger.get(), symbols_.get(), count_ * sizeof(Symbol));
  symbols_ = std::move(larger);
}

void BlockCoder::Flush(bool last) {
  if (count_ == 0) return;
  uint32_t granules = (count_ + kGranule - 1) / kGranule;
  if (prefix_.size() < (granules + 1) * kBins) prefix_.resize((granules + 1) * kBins);
  std::fill(prefix_.begin(), prefix_.begin() + kBins, 0);
  for (uint32_t g = 0; g < granules; ++g) {
    const uint16_t* counts = &granuleCounts_[g * kBins];
    uint16_t* h = &prefix_[(g + 1) * kBins];
    for (int b = 0; b < kBins; ++b) h[b] = static_cast<uint16_t>(h[b - kBins] + counts[b]);
  }
  const uint16_t* total = &prefix_[granules * kBins];
  usedCount_ = 0;
  for (int s = 0; s < kBins; ++s) {
    if (s == kNc) usedMatchFrom_ = usedCount_;
    if (total[s]) used_[usedCount_++] = static_cast<uint16_t>(s);
  }
  // Cheapest cut into blocks at every kCutStep-th granule boundary, then each cut moved to the
  // cheapest granule boundary near it: nearly what a search of every boundary finds, at a
  // fraction of the estimates.
  uint32_t units = (granules + kCutStep - 1) / kCutStep;
  auto at = [granules](uint32_t unit) { return std::min(kCutStep * unit, granules); };
  std::array<uint32_t, kGranules + 1> best;
  std::array<uint16_t, kGranules + 1> from;
  best[0] = 0;
  for (uint32_t i = 1; i <= units; ++i) {
    best[i] = UINT32_MAX;
    for (uint32_t j = 0; j < i; ++j) {
      uint32_t cost = best[j] + EstimateBits(at(j), at(i));
      if (cost < best[i]) best[i] = cost, from[i] = static_cast<uint16_t>(j);
    }
  }
  std::array<uint32_t, kGranules + 1> cuts;  // block ends, in granules
  int blocks = 0;
  for (uint32_t i = units; i > 0; i = from[i]) cuts[blocks++] = at(i);
  std::reverse(cuts.begin(), cuts.begin() + blocks);
  for (int b = 0; b + 1 < blocks; ++b) {
    uint32_t start = b ? cuts[b - 1] : 0;
    uint32_t cut = cuts[b];
    uint32_t end = cuts[b + 1];
    uint32_t bestCost = EstimateBits(start, cut) + EstimateBits(cut, end);
    for (uint32_t moved = cut > kCutStep ? cut - kCutStep + 1 : 1; moved < cut + kCutStep;
         ++moved) {
      if (moved == cut || moved <= start || moved >= end) continue;
      uint32_t cost = EstimateBits(start, moved) + EstimateBits(moved, end);
      if (cost < bestCost) bestCost = cost, cuts[b] = moved;
    }
  }

  // The last block may go on with the symbols still to come, unless it is already long.
  uint32_t keepFrom = count_;
  if (!last && blocks > 1 && (granules - cuts[blocks - 2]) * 2 <= granules) {
    keepFrom = cuts[blocks - 2] * kGranule;
    --blocks;
  }
  for (int b = 0; b < blocks; ++b) WriteBlock(b ? cuts[b - 1] : 0, cuts[b]);
  uint32_t kept = count_ - keepFrom;
  std::memmove(symbols_.get(), symbols_.get() + keepFrom, kept * sizeof(Symbol));
  if (kept) {  // what is kept starts at a granule
    uint32_t row = keepFrom / kGranule;
    std::memmove(granuleCounts_.data(), granuleCounts_.data() + row * kBins,
                 (granules - row) * kBins * sizeof(uint16_t));
  }
  count_ = kept;
}

void BlockCoder::Finish() {
  Flush(true);
}

void BlockCoder::WriteBlock(uint32_t firstGranule, uint32_t endGranule) {
  uint32_t cFreq[kNc];
  uint32_t pFreq[kMaxNp];
  Counts(firstGranule, endGranule, cFreq, pFreq);
  uint8_t cLen[kNc];
  uint8_t pLen[kMaxNp];
  uint16_t cCode[kNc];
  uint16_t pCode[kMaxNp];
  int usedC = CharLengths(cFreq, cLen);
  int usedP = BuildCodeLengths(pFreq, shape_.np, kMaxCodeLength, pLen);
  BuildCodes(cLen, kNc, cCode);
  BuildCodes(pLen, shape_.np, pCode);

  uint32_t first = firstGranule * kGranule;
  uint32_t end = std::min(endGranule * kGranule, count_);
  out_.Put(end - first, 16);
  WriteTables(cLen, pLen, usedC, usedP, cFreq, pFreq);
  // A position's code and its extra bits go out together when they fit in one put.
  uint32_t cEntry[kNc];
  for (int c = 0; c < kNc; ++c) cEntry[c] = cCode[c] | uint32_t{cLen[c]} << 16;
  BitWriter::Run run(out_);
  for (uint32_t i = first; i < end; ++i) {
    uint32_t s = symbols_[i].code;
    run.Put(cEntry[s] & 0xFFFF, cEntry[s] >> 16);
    if (s < 256) continue;
    uint32_t v = symbols_[i].position;
    uint32_t p = PositionCode(v);
    uint32_t extra = p > 1 ? p - 1 : 0;
    uint32_t bits = pLen[p] + extra;
    uint32_t low = v & ((1u << extra) - 1);
    if (bits <= 16) {
      run.Put(uint32_t{pCode[p]} << extra | low, bits);
    } else {
      run.Put(pCode[p], pLen[p]);
      run.Put(low, extra);
    }
  }
  run.Commit();
}

void BlockCoder::WriteTables(const uint8_t* cLen, const uint8_t* pLen, int usedC, int usedP,
                             const uint32_t* cFreq, const uint32_t* pFreq) {
  if (usedC < 2) {
    // One symbol in the whole block: both the code-length table and the char table are sent
    // as "every code is this value, zero bits long".
    out_.Put(0, kTbit);
    out_.Put(0, kTbit);
    out_.Put(0, kCbit);
    out_.Put(static_cast<uint32_t>(OnlySymbol(cFreq, kNc)), kCbit);
  } else {
    CharTable table;
    PlanCharTable(cLen, table);
    const LengthRuns& runs = table.runs;
    const uint8_t* tLen = table.tLen;
    const int usedT = table.usedT;
    const int n = table.n;
    uint32_t tFreq[kNt] = {};
    for (int i = 0; i < runs.count; ++i) ++tFreq[runs.symbol[i]];
    uint16_t tCode[kNt];
    if (usedT < 2) {
      out_.Put(0, kTbit);
      out_.Put(static_cast<uint32_t>(OnlySymbol(tFreq, kNt)), kTbit);
    } else {
      WritePtLengths(tLen, kNt, kTbit, 3);
    }
    BuildCodes(tLen, kNt, tCode);
    out_.Put(static_cast<uint32_t>(n), kCbit);
    for (int i = 0; i < runs.count; ++i) {
      int s = runs.symbol[i];
      out_.Put(tCode[s], tLen[s]);
      if (s < 3) out_.Put(runs.extra[i], kRunExtraBits[s]);
    }
  }
  if (usedP < 2) {
    out_.Put(0, shape_.pbit);
    out_.Put(static_cast<uint32_t>(OnlySymbol(pFreq, shape_.np)), shape_.pbit);
  } else {
    WritePtLengths(pLen, shape_.np, shape_.pbit, -1);
  }
}

void BlockCoder::WritePtLengths(const uint8_t* lengths, int count, unsigned countBits,
                                int special) {
  int n = TrimmedCount(lengths, count);
  out_.Put(static_cast<uint32_t>(n), countBits);
  for (int i = 0; i < n;) {
    uint32_t k = lengths[i++];
    if (k <= 6) {
      out_.Put(k, 3);
    } else {
      out_.Put((1u << (k - 3)) - 2, k - 3);  // 7 is 1110, 8 is 11110, ...
    }
    if (i == special) {
      // The code-length table says in two bits how many of lengths 3, 4 and 5 are zero.
      uint32_t zeros = 0;
      while (i < n && i < 6 && lengths[i] == 0) ++i, ++zeros;
      out_.Put(zeros, 2);
    }
  }
}

}  // namespace lzh::encode
