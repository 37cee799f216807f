// Archives made with BuildHeader and Encode, tested and extracted by the reference archivers.
// lhasa and jlha stop quietly at a header they do not like and may exit 0 all the same, so what
// counts is how many members they tested and what they extracted, byte for byte.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "encode_support.h"

namespace lzh_encode_test {
namespace {

using lzh::Method;

Bytes Concat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& part : parts) out.insert(out.end(), part.begin(), part.end());
  return out;
}

// Sizes at block and window edges, text, incompressible and mixed data, codes of the full 16
// bits, nested directories.
const std::vector<Member>& Members() {
  static const std::vector<Member> members = {
      {"PRODUCT/EMPTY.DAT", {}},
      {"PRODUCT/ONE.DAT", {'x'}},
      {"PRODUCT/W65535.TXT", Text(65535, 31)},
      {"PRODUCT/W65536.TXT", Text(65536, 32)},
      {"PRODUCT/BIN/R65536.BIN", Noise(65536, 33)},
      {"PRODUCT/BIN/SKEWED.BIN", SkewedLiterals()},
      {"PRODUCT/BIN/MIXED.BIN",
       Concat({Text(300000, 34), Noise(200000, 35), Bytes(100000, 0), CodeLike(200000, 36)})},
      {"PRODUCT/DOCS/A/B/C/DEEP.TXT", Text(2500000, 37)},
      {"README.TXT", Text(5000, 38)},
  };
  return members;
}

struct ArchiveCase {
  uint8_t level;
  Method method;
};

std::string Name(const ArchiveCase& c) {
  return "level" + std::to_string(c.level) + "_" + MethodId(c.method).substr(1, 3);
}

// The larger windows are an extra beside -lh5-: they get the members without the big file.
std::vector<Member> MembersFor(const ArchiveCase& c) {
  std::vector<Member> members = Members();
  if (c.method == Method::kLh6 || c.method == Method::kLh7) {
    std::erase_if(members, [](const Member& m) { return m.data.size() > 1000000; });
  }
  return members;
}

// Both tests of a case read the same archive; it is built once.
const Bytes& Archive(const ArchiveCase& c) {
  static std::map<std::string, Bytes> built;
  Bytes& archive = built[Name(c)];
  if (archive.empty()) archive = BuildArchive(MembersFor(c), c.method, c.level);
  return archive;
}

class ReadByPeers : public ::testing::TestWithParam<ArchiveCase> {
 protected:
  void SetUp() override {
    if (!HaveTool("lhasa") || !HaveTool("jlha")) GTEST_SKIP() << "lhasa or jlha not installed";
    WriteFile(dir_.path() / "OURS.LZH", Archive(GetParam()));
    for (const Member& m : MembersFor(GetParam())) {
      std::string key = m.path;
      for (char& c : key) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      expected_[key] = m.data;
    }
  }
  ScratchDir dir_;
  std::map<std::string, Bytes> expected_;
};

TEST_P(ReadByPeers, TestedByBoth) {
  for (const char* peer : {"lhasa", "jlha"}) {
    ToolRun run = RunIn(dir_.path(), std::string(peer) + " t OURS.LZH");
    size_t tested = 0;
    for (size_t at = 0; (at = run.output.find("- Tested", at)) != std::string::npos; ++at) ++tested;
    EXPECT_EQ(tested, expected_.size()) << peer << "\n" << run.output;
    EXPECT_EQ(run.output.find("CRC error"), std::string::npos) << peer << "\n" << run.output;
  }
}

TEST_P(ReadByPeers, ExtractedByteIdenticalByBoth) {
  for (const char* peer : {"lhasa", "jlha"}) {
    std::filesystem::path out = dir_.path() / peer;
    std::filesystem::create_directories(out);
    ToolRun run = RunIn(out, std::string(peer) + " x ../OURS.LZH");
    std::map<std::string, Bytes> tree = ReadTree(out);
    EXPECT_EQ(tree.size(), expected_.size()) << peer << "\n" << run.output;
    for (const auto& [path, data] : expected_) {
      auto found = tree.find(path);
      if (found == tree.end()) {
        ADD_FAILURE() << peer << " did not extract " << path << "\n" << run.output;
        continue;
      }
      EXPECT_TRUE(found->second == data) << peer << " changed " << path;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Archives, ReadByPeers,
    ::testing::Values(ArchiveCase{1, Method::kLh0}, ArchiveCase{1, Method::kLh5},
                      ArchiveCase{2, Method::kLh0}, ArchiveCase{2, Method::kLh5},
                      ArchiveCase{1, Method::kLh6}, ArchiveCase{2, Method::kLh7}),
    [](const auto& param) { return Name(param.param); });

// Runs of one byte value code to a few symbols, the last of them zero bits long, and for some
// lengths the last code with bits ends on the last bit of a byte. jlha stops at the stream's
// last bit, so without a spare bit after the last code it loses the final symbols of 299
// spaces (257 bytes come back) and of 1,000 zeros (769) and still says "Tested".
TEST(RunsOfOneByte, ExtractedWholeByBothPeers) {
  if (!HaveTool("lhasa") || !HaveTool("jlha")) GTEST_SKIP() << "lhasa or jlha not installed";
  struct Run {
    uint8_t value;
    size_t length;
  };
  const Run runs[] = {{' ', 299}, {0, 1000},     {0, 1},      {0, 3},       {'a', 257},
                      {'a', 258}, {0xFF, 259},   {0xFF, 513}, {0, 769},     {' ', 4096},
                      {0, 8192},  {0x55, 65535}, {0, 65536},  {' ', 65537}, {0xAA, 300000}};
  for (Method method : {Method::kLh5, Method::kLh6, Method::kLh7}) {
    for (uint8_t level : {uint8_t{1}, uint8_t{2}}) {
      std::vector<Member> members;
      for (const Run& run : runs) {
        members.push_back({"R" + std::to_string(run.value) + "_" + std::to_string(run.length),
                           Bytes(run.length, run.value)});
      }
      ScratchDir dir;
      WriteFile(dir.path() / "RUNS.LZH", BuildArchive(members, method, level));
      for (const char* peer : {"lhasa", "jlha"}) {
        std::string where =
            std::string(peer) + " " + MethodId(method) + " level " + std::to_string(level);
        std::filesystem::path out = dir.path() / peer;
        std::filesystem::create_directories(out);
        ToolRun run = RunIn(out, std::string(peer) + " x ../RUNS.LZH");
        std::map<std::string, Bytes> tree = ReadTree(out);
        for (const Member& m : members) {
          std::string key = m.path;
          for (char& c : key) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
          auto found = tree.find(key);
          if (found == tree.end()) {
            ADD_FAILURE() << where << " did not extract " << m.path << "\n" << run.output;
            continue;
          }
          EXPECT_EQ(found->second.size(), m.data.size()) << where << " " << m.path;
          EXPECT_TRUE(found->second == m.data) << where << " changed " << m.path;
        }
      }
    }
  }
}

}  // namespace
}  // namespace lzh_encode_test
