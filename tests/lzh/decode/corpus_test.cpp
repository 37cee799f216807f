// Real archives from other makers, checked against what an independent decoder extracted from
// each (lzh-corpus/manifest.json).
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

#include "decode_support.h"
#include "json_lite.h"
#include "lzh/codec.h"
#include "lzh/header.h"

namespace {

using lzh::DecodeStatus;
using lzh::HeaderStatus;
using lzh_test::Bytes;
using lzh_test::LzhCorpusPath;

// Every archive named in the manifest becomes one test case, loaded while GoogleTest registers the
// tests. ReadArchive walks an archive from header to header, decoding each member into memory, and
// the test then pairs members with the manifest's files by their folded paths and compares hashes.
// Where the reference decoder failed, it is enough that reading reports a fault. The last test
// changes one archive in memory to show that a member with an unsupported method leaves its
// neighbours intact.
struct ManifestFile {
  std::string path;
  bool symlink = false;
  std::string sha256;
};

// One archive and what reading it should give. The files are compared only when referenceOk is
// true.
struct ArchiveCase {
  std::string archive;
  bool referenceOk = true;  // the reference decoder's CRC test passed
  std::vector<ManifestFile> files;
};

// GoogleTest finds this by its name and argument type, and uses it to print the case in its
// messages.
void PrintTo(const ArchiveCase& c, std::ostream* os) {
  *os << c.archive;
}

// Without the corpus, one case stands for all of it and is skipped.
std::vector<ArchiveCase> LoadManifest() {
  // An empty list would create no test, and then no skip would be reported either.
  if (!zp_test::HaveLzhCorpus()) return {ArchiveCase{"missing", true, {}}};
  Bytes raw = lzh_test::ReadFile(LzhCorpusPath("manifest.json"));
  lzh_test::Json manifest = lzh_test::ParseJson(std::string(raw.begin(), raw.end()));
  std::vector<ArchiveCase> cases;
  for (const lzh_test::Json& a : manifest.items) {
    ArchiveCase c;
    c.archive = a["archive"].text;
    c.referenceOk = a["lhasa_test_rc"].number == 0;
    for (const lzh_test::Json& f : a["files"].items) {
      ManifestFile file;
      file.path = f["path"].text;
      file.symlink = f.Has("symlink");
      // A symlink is checked by its flag alone, so its hash stays empty.
      if (!file.symlink) file.sha256 = f["sha256"].text;
      c.files.push_back(file);
    }
    cases.push_back(c);
  }
  return cases;
}

// The reference decoder folds DOS names to lower case and drops leading separators and "..",
// so paths compare in that form.
std::string Key(const std::string& path) {
  // For example "../A//B/../C.TXT" gives "a/c.txt": the first ".." has nothing to remove, the
  // empty part is dropped, and the second ".." takes B away again.
  std::vector<std::string> parts;
  size_t start = 0;
  // The last part ends at the path's size, which moves start one past it and ends the loop. With
  // "a/b" start goes 0, 2, 4.
  while (start <= path.size()) {
    size_t end = std::min(path.find('/', start), path.size());
    std::string part = path.substr(start, end - start);
    if (part == "..") {
      if (!parts.empty()) parts.pop_back();
    } else if (!part.empty() && part != ".") {
      parts.push_back(part);
    }
    start = end + 1;
  }
  std::string key;
  for (const std::string& part : parts) key += (key.empty() ? "" : "/") + part;
  // Only A to Z are folded; bytes above ASCII stay as they are, whatever the locale.
  std::transform(key.begin(), key.end(), key.begin(),
                 [](unsigned char c) { return c >= 'A' && c <= 'Z' ? c + 32 : c; });
  return key;
}

struct Member {
  lzh::Entry entry;
  DecodeStatus status;
  bool crcOk;
  std::string sha256;
};

// Reads every member in order, as the archiver's extract does.
HeaderStatus ReadArchive(const Bytes& data, std::vector<Member>& members) {
  lzh_test::MemorySource source(data, 4096);
  for (;;) {
    Member m;
    // The next header is expected exactly where the source stands, so each step has to leave it at
    // the right byte. Nothing here seeks.
    HeaderStatus hs = lzh::ReadHeader(source, static_cast<uint32_t>(source.Position()), m.entry);
    if (hs != HeaderStatus::kOk) return hs;
    EXPECT_EQ(source.Position(), m.entry.dataOffset);
    lzh_test::VectorSink sink;
    uint16_t crc = 0;
    m.status = lzh::Decode(lzh::MethodFromId(m.entry.method), source, m.entry.packedSize,
                           m.entry.originalSize, sink, crc);
    // A member without a stored CRC passes on its decode status alone.
    m.crcOk = m.status == DecodeStatus::kOk && (!m.entry.hasCrc || crc == m.entry.crc);
    m.sha256 = lzh_test::Sha256Hex(sink.data);
    members.push_back(m);
    // The walk ends at a member that failed to decode. It returns kOk, not kEnd, so the caller can
    // tell that the archive was not read to its end.
    if (m.status != DecodeStatus::kOk && m.status != DecodeStatus::kUnsupportedMethod) {
      return hs;
    }
    // This holds for unsupported methods too: their packed bytes must be passed over, or the next
    // header would be read from the middle of the data.
    EXPECT_EQ(source.Position(), m.entry.dataOffset + m.entry.packedSize) << m.entry.path;
  }
}

class Corpus : public testing::TestWithParam<ArchiveCase> {};

TEST_P(Corpus, ExtractsLikeTheReference) {
  ZP_NEEDS_LZH_CORPUS();
  const ArchiveCase& c = GetParam();
  Bytes data = lzh_test::ReadFile(LzhCorpusPath("archives/" + c.archive));
  ASSERT_FALSE(data.empty());
  std::vector<Member> members;
  HeaderStatus end = ReadArchive(data, members);

  if (!c.referenceOk) {
    // The reference found a fault; so must we, as a status rather than wrong data.
    bool fault =
        end != HeaderStatus::kEnd ||
        std::any_of(members.begin(), members.end(), [](const Member& m) {
          return m.status != DecodeStatus::kOk && m.status != DecodeStatus::kUnsupportedMethod;
        });
    EXPECT_TRUE(fault);
    return;
  }
  EXPECT_EQ(end, HeaderStatus::kEnd) << lzh::HeaderStatusText(end);
  for (const Member& m : members) {
    // The status must agree with the method both ways: an unsupported method has to be refused,
    // and a supported one has to decode with a good CRC.
    if (lzh::MethodFromId(m.entry.method) == lzh::Method::kUnsupported) {
      EXPECT_EQ(m.status, DecodeStatus::kUnsupportedMethod) << m.entry.path;
    } else {
      EXPECT_TRUE(m.crcOk) << m.entry.path << ": " << lzh::DecodeStatusText(m.status);
    }
  }
  for (const ManifestFile& f : c.files) {
    bool found = false;
    bool matched = false;
    // There is no break, because several members can fold to the same key, such as README and
    // readme. One that matches is enough.
    for (const Member& m : members) {
      if (Key(m.entry.path) != Key(f.path)) continue;
      found = true;
      if (f.symlink) {
        matched = matched || m.entry.isSymlink;
      } else if (m.status == DecodeStatus::kUnsupportedMethod) {
        matched = true;  // the reference knows more methods than we need
      } else {
        matched = matched || m.sha256 == f.sha256;
      }
    }
    // Checked apart from the match, so that a missing member can be told from one with the wrong
    // content.
    EXPECT_TRUE(found) << f.path;
    EXPECT_TRUE(matched) << f.path;
  }
}

std::string CaseName(const testing::TestParamInfo<ArchiveCase>& info) {
  std::string name = info.param.archive;
  for (char& ch : name) {
    // GoogleTest allows only letters, digits and underscores in a case name, so "a/b.lzh" becomes
    // "a_b_lzh". Names must remain unique after this.
    if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
  }
  return name;
}

INSTANTIATE_TEST_SUITE_P(Archives, Corpus, testing::ValuesIn(LoadManifest()), CaseName);

// A member of a method we do not decode stops only itself: DOS LHA's level 1 archive with its
// second member relabelled -lh2-.
TEST(CorpusMixed, UnsupportedMemberAmongOthers) {
  ZP_NEEDS_LZH_CORPUS();
  Bytes data = lzh_test::ReadFile(LzhCorpusPath("archives/lhats_dos255/D_H1.LZH"));
  std::vector<Member> members;
  // This first reading of the unchanged archive supplies the header offset and the hashes to
  // compare with.
  ASSERT_EQ(ReadArchive(data, members), HeaderStatus::kEnd);
  ASSERT_EQ(members.size(), 4u);
  size_t at = members[1].entry.headerOffset;
  // A level 1 header starts with its size and checksum, then the five-character method at offset
  // 2, so offset 5 is the digit in "-lh?-".
  data[at + 5] = '2';
  unsigned sum = 0;
  // The checksum must follow the changed digit. It is the low byte of the sum over as many bytes
  // as the size byte says, from offset 2 on: a size of 25 covers offsets 2 to 26.
  for (size_t i = at + 2; i < at + data[at] + 2u; ++i) sum += data[i];
  data[at + 1] = static_cast<uint8_t>(sum);

  std::vector<Member> mixed;
  EXPECT_EQ(ReadArchive(data, mixed), HeaderStatus::kEnd);
  ASSERT_EQ(mixed.size(), 4u);
  EXPECT_EQ(mixed[1].status, DecodeStatus::kUnsupportedMethod);
  for (size_t i : {0u, 2u, 3u}) {
    EXPECT_TRUE(mixed[i].crcOk) << mixed[i].entry.path;
    EXPECT_EQ(mixed[i].sha256, members[i].sha256) << mixed[i].entry.path;
  }
}

}  // namespace
