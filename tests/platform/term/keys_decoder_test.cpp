// The key decoder: terminal byte sequences of xterm, tmux, rxvt and the Linux console to BIOS
// keys; sequences split over time; Esc alone; bytes that are no keys.
#include "platform/host/keys_decoder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using platform::host::KeyDecoder;

// Pushes the bytes all at once at time t, then lets every pending sequence time out.
std::vector<uint16_t> Decode(KeyDecoder& d, std::string_view bytes, uint32_t t = 1000) {
  for (char c : bytes) d.Push(static_cast<uint8_t>(c), t);
  d.Timeout(t + KeyDecoder::kEscapeTimeoutMs);
  std::vector<uint16_t> keys;
  uint16_t key;
  while (d.Next(key)) keys.push_back(key);
  return keys;
}

std::vector<uint16_t> Decode(std::string_view bytes) {
  KeyDecoder d;
  return Decode(d, bytes);
}

std::string Printable(std::string_view bytes) {
  std::string out;
  for (char c : bytes) {
    auto b = static_cast<uint8_t>(c);
    if (b >= 0x20 && b < 0x7F) {
      out += c;
    } else {
      static const char kHex[] = "0123456789abcdef";
      out += "\\x";
      out += kHex[b >> 4];
      out += kHex[b & 15];
    }
  }
  return out;
}

struct Case {
  const char* bytes;
  std::vector<uint16_t> keys;
};

void ExpectDecodes(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    std::string_view bytes(c.bytes);
    if (bytes.empty()) bytes = std::string_view("\0", 1);  // the one case that is a NUL byte
    EXPECT_EQ(Decode(bytes), c.keys) << Printable(bytes);
  }
}

constexpr uint16_t kUp = 0x4800, kDown = 0x5000, kLeft = 0x4B00, kRight = 0x4D00;
constexpr uint16_t kHome = 0x4700, kEnd = 0x4F00, kPgUp = 0x4900, kPgDn = 0x5100;
constexpr uint16_t kIns = 0x5200, kDel = 0x5300, kEsc = 0x011B, kEnter = 0x1C0D;

TEST(KeyDecoder, CursorAndEditingKeysInEveryTerminalsForm) {
  ExpectDecodes({
      {"\x1b[A", {kUp}},    {"\x1b[B", {kDown}},  {"\x1b[C", {kRight}}, {"\x1b[D", {kLeft}},
      {"\x1bOA", {kUp}},    {"\x1bOB", {kDown}},  {"\x1bOC", {kRight}}, {"\x1bOD", {kLeft}},
      {"\x1b[H", {kHome}},  {"\x1bOH", {kHome}},  {"\x1b[1~", {kHome}}, {"\x1b[7~", {kHome}},
      {"\x1b[F", {kEnd}},   {"\x1bOF", {kEnd}},   {"\x1b[4~", {kEnd}},  {"\x1b[8~", {kEnd}},
      {"\x1b[5~", {kPgUp}}, {"\x1b[6~", {kPgDn}}, {"\x1b[2~", {kIns}},  {"\x1b[3~", {kDel}},
  });
}

TEST(KeyDecoder, FunctionKeysOfXtermVt220AndTheLinuxConsole) {
  ExpectDecodes({
      {"\x1bOP", {0x3B00}},   {"\x1bOQ", {0x3C00}},   {"\x1bOR", {0x3D00}},
      {"\x1bOS", {0x3E00}},   {"\x1b[11~", {0x3B00}}, {"\x1b[12~", {0x3C00}},
      {"\x1b[13~", {0x3D00}}, {"\x1b[14~", {0x3E00}}, {"\x1b[15~", {0x3F00}},
      {"\x1b[17~", {0x4000}}, {"\x1b[18~", {0x4100}}, {"\x1b[19~", {0x4200}},
      {"\x1b[20~", {0x4300}}, {"\x1b[21~", {0x4400}}, {"\x1b[23~", {0x8500}},
      {"\x1b[24~", {0x8600}}, {"\x1b[[A", {0x3B00}},  {"\x1b[[B", {0x3C00}},
      {"\x1b[[C", {0x3D00}},  {"\x1b[[D", {0x3E00}},  {"\x1b[[E", {0x3F00}},
  });
}

TEST(KeyDecoder, ModifiersGiveTheBiosCodesOfTheirCombinations) {
  ExpectDecodes({
      {"\x1b[1;5D", {0x7300}},   // Ctrl-Left
      {"\x1b[1;5C", {0x7400}},   // Ctrl-Right
      {"\x1b[1;5H", {0x7700}},   // Ctrl-Home
      {"\x1b[1;5F", {0x7500}},   // Ctrl-End
      {"\x1b[5;5~", {0x8400}},   // Ctrl-PgUp
      {"\x1b[6;5~", {0x7600}},   // Ctrl-PgDn
      {"\x1b[1;3A", {0x9800}},   // Alt-Up
      {"\x1b[1;2A", {kUp}},      // Shift-Up: the BIOS has no code of its own
      {"\x1b[1;2P", {0x5400}},   // Shift-F1
      {"\x1b[15;5~", {0x6200}},  // Ctrl-F5
      {"\x1b[24;3~", {0x8C00}},  // Alt-F12
      {"\x1b[21;2~", {0x5D00}},  // Shift-F10
      {"\x1bO5P", {0x5E00}},     // Ctrl-F1 of old xterms
      {"\x1b[5^", {0x8400}},     // Ctrl-PgUp of rxvt
      {"\x1b[3$", {kDel}},       // Shift-Del of rxvt
      {"\x1b[Z", {0x0F00}},      // Shift-Tab
      {"\x1bx", {0x2D00}},       // Alt-X: Esc and the key at once
      {"\x1b"
       "1",
       {0x7800}},              // Alt-1
      {"\x1b\x7f", {0x0E00}},  // Alt-Backspace
  });
}

TEST(KeyDecoder, OrdinaryAndControlKeysCarryScanCodes) {
  ExpectDecodes({
      {"\r", {kEnter}},
      {"\x7f", {0x0E08}},
      {"\b", {0x0E08}},
      {"\t", {0x0F09}},
      {"\n", {0x1C0A}},
      {"\x03", {0x2E03}},
      {"\x1a", {0x2C1A}},
      {"", {0x0300}},
      {"aZ9 ", {0x1E61, 0x2C5A, 0x0A39, 0x3920}},
      {"\x1bOM", {kEnter}},
      {"\x1bOp", {0x0B30}},
      {"\x1bOk", {0x0D2B}},
  });
}

TEST(KeyDecoder, UnicodeCharactersComeBackAsCodePage437Bytes) {
  ExpectDecodes({
      {"\xc3\xa9", {0x0082}},       // é
      {"\xc3\xb1", {0x00A4}},       // ñ
      {"\xe2\x95\x90", {0x00CD}},   // ═
      {"\xe2\x98\xba", {0x0001}},   // ☺
      {"\xce\xb2", {0x00E1}},       // Greek beta, drawn as the sharp s
      {"\xc2\xa0", {0x00FF}},       // no-break space
      {"\xe2\x82\xac", {}},         // €: not in the code page
      {"\xf0\x9f\x98\x80", {}},     // an emoji
      {"\xe2\x82\xacx", {0x2D78}},  // ... and what follows still counts
  });
}

TEST(KeyDecoder, BytesThatAreNoKeysAreSwallowedWhole) {
  ExpectDecodes({
      {"\x1b[?1;2c", {}},     // a device attributes reply
      {"\x1b[<0;10;5M", {}},  // a mouse report
      {"\x1b[99~", {}},       // an unknown key number
      {"\x1b[2 q", {}},       // intermediate byte: no key
      {"\x1b[I\x1b[O", {}},   // focus in and out
      {"\x1b[1;2;3;4;5;6;7;8;9;10;11;12A"
       "x",
       {0x2D78}},                   // too long, then 'x'
      {"\x1b[1;\x1b[B", {kDown}},   // a sequence cut by the next one
      {"\x1b[1\r", {kEnter}},       // cut by a control byte
      {"\xff\xc3(", {0x0A28}},      // broken UTF-8, then '('
      {"\xc0\xaf", {}},             // an overlong form of '/'
      {"\xed\xa0\x80", {}},         // a surrogate
      {"\x1b\x1b[A", {kEsc, kUp}},  // Esc, then a sequence
      {"\x1b\r", {kEsc, kEnter}},
  });
}

TEST(KeyDecoder, EscAloneIsTheEscKeyOnlyAfterTheTimeout) {
  KeyDecoder d;
  d.Push(0x1B, 1000);
  EXPECT_TRUE(d.Waiting());
  EXPECT_EQ(d.Deadline(), 1000 + KeyDecoder::kEscapeTimeoutMs);
  d.Timeout(1000 + KeyDecoder::kEscapeTimeoutMs - 1);
  EXPECT_EQ(d.Ready(), 0u);
  d.Timeout(1000 + KeyDecoder::kEscapeTimeoutMs);
  EXPECT_FALSE(d.Waiting());
  uint16_t key = 0;
  ASSERT_TRUE(d.Next(key));
  EXPECT_EQ(key, kEsc);
  EXPECT_FALSE(d.Next(key));
}

TEST(KeyDecoder, SequencesSplitOverTime) {
  struct Step {
    uint32_t t;
    const char* bytes;
  };
  struct TimedCase {
    const char* name;
    std::vector<Step> steps;
    std::vector<uint16_t> keys;
  };
  const uint32_t gap = KeyDecoder::kEscapeTimeoutMs;
  const std::vector<TimedCase> cases = {
      {"each byte within the timeout of the last",
       {{0, "\x1b"}, {gap - 1, "["}, {2 * gap - 2, "A"}},
       {kUp}},
      {"Esc typed, then [A", {{0, "\x1b"}, {gap, "[A"}}, {kEsc, 0x1A5B, 0x1E41}},
      {"Esc and [ together, then nothing", {{0, "\x1b["}, {3 * gap, "A"}}, {0x1A00, 0x1E41}},
      {"a sequence cut short is dropped", {{0, "\x1b[1;"}, {gap, "5D"}}, {0x0635, 0x2044}},
      {"UTF-8 cut short is dropped",
       {{0, "\xc3"},
        {gap,
         "\xa9"
         "a"}},
       {0x1E61}},
      {"the clock wraps", {{0xFFFFFFF0u, "\x1b"}, {5, "[B"}}, {kDown}},
  };
  for (const TimedCase& c : cases) {
    KeyDecoder d;
    for (const Step& s : c.steps)
      for (const char* p = s.bytes; *p; ++p) d.Push(static_cast<uint8_t>(*p), s.t);
    d.Timeout(c.steps.back().t + gap);
    std::vector<uint16_t> keys;
    uint16_t key;
    while (d.Next(key)) keys.push_back(key);
    EXPECT_EQ(keys, c.keys) << c.name;
  }
}

TEST(KeyDecoder, AFloodOfKeysIsCappedLikeAFullKeyboardBuffer) {
  KeyDecoder d;
  std::string flood(KeyDecoder::kMaxKeys + 100, 'a');
  for (char c : flood) d.Push(static_cast<uint8_t>(c), 0);
  EXPECT_EQ(d.Ready(), KeyDecoder::kMaxKeys);
  uint16_t key = 0;
  ASSERT_TRUE(d.Next(key));
  d.Push('b', 0);
  std::vector<uint16_t> keys = Decode(d, "");
  ASSERT_FALSE(keys.empty());
  EXPECT_EQ(keys.back(), 0x3062) << "room again after a key was taken";
}

}  // namespace
