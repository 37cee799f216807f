// Against the reference archivers: what lzh a writes, lhasa and jlha test and extract byte for
// byte; what jlha writes with every method and level it offers, lzh lists, tests and extracts.
#include <gtest/gtest.h>

#include <string>

#include "tool_harness.h"

namespace lzhtest {
namespace {
namespace fs = std::filesystem;

// Sizes that catch block and window edges, text and incompressible data, nested directories.
// deepSize: the larger windows need no long file to reach their edges, and are spared one.
void MakeTree(const fs::path& root, size_t deepSize = 3000000) {
  WriteFile(root / "PRODUCT/EMPTY.DAT", "");
  WriteFile(root / "PRODUCT/ONE.DAT", "x");
  WriteFile(root / "PRODUCT/W65535.TXT", TextData(65535, 11));
  WriteFile(root / "PRODUCT/W65536.TXT", TextData(65536, 12));
  WriteFile(root / "PRODUCT/BIN/R65536.BIN", RandomData(65536, 13));
  WriteFile(root / "PRODUCT/BIN/MIXED.BIN",
            TextData(300000, 14) + RandomData(200000, 15) + std::string(100000, '\0'));
  WriteFile(root / "PRODUCT/DOCS/A/B/C/DEEP.TXT", TextData(deepSize, 16));
}

bool HasTool(const char* name) {
  return RunProgram("sh", {"-c", std::string("command -v ") + name}, fs::current_path()).status ==
         0;
}

// The parameter: the switches given to lzh a.
class OursReadByPeers : public ::testing::TestWithParam<std::string> {};

TEST_P(OursReadByPeers, TestedAndExtractedByteIdentical) {
  if (!HasTool("lhasa") || !HasTool("jlha")) GTEST_SKIP() << "lhasa or jlha not installed";
  ScratchDir dir;
  const bool largerWindow = GetParam().find('o') != std::string::npos;
  MakeTree(dir / "src", largerWindow ? 300000 : 3000000);
  std::vector<std::string> add = {"a", "OURS", "SRC\\PRODUCT"};
  if (!GetParam().empty()) add.insert(add.begin() + 1, GetParam());
  const ToolRun made = RunLzh(add, dir.path(), {"DOS_DRIVES=C=" + dir.path().string()});
  ASSERT_EQ(made.status, 0) << made.err;
  const auto expected = TreeDigest(dir / "src", true);
  ASSERT_EQ(expected.size(), 7u);

  // Both stop quietly at a header they do not like, so the count of tested files is what
  // matters, not the exit status.
  for (const char* peer : {"lhasa", "jlha"}) {
    const ToolRun tested = RunProgram(peer, {"t", "OURS.LZH"}, dir.path());
    size_t ok = 0;
    for (size_t at = 0; (at = tested.out.find("- Tested", at)) != std::string::npos; ++at) ++ok;
    EXPECT_EQ(ok, expected.size()) << peer << "\n" << tested.out << tested.err;
  }

  for (const char* peer : {"lhasa", "jlha"}) {
    const fs::path out = dir / peer;
    fs::create_directories(out);
    const ToolRun run = RunProgram(peer, {"x", "../OURS.LZH"}, out);
    EXPECT_EQ(TreeDigest(out, true), expected) << peer << "\n" << run.out << run.err;
  }
}

INSTANTIATE_TEST_SUITE_P(Levels, OursReadByPeers,
                         ::testing::Values("", "/h2", "/z1", "/h2z1", "/h0", "/o6", "/h2o7"),
                         [](const auto& test) {
                           std::string name = test.param;
                           name.erase(std::remove(name.begin(), name.end(), '/'), name.end());
                           return name.empty() ? std::string("default") : name;
                         });

TEST(PeersReadByOurs, EveryJlhaMethodAndLevel) {
  if (!HasTool("jlha")) GTEST_SKIP() << "jlha not installed";
  ScratchDir dir;
  WriteFile(dir / "src/product/readme.txt", TextData(20000, 21));
  WriteFile(dir / "src/product/bin/random.bin", RandomData(30000, 22));
  WriteFile(dir / "src/product/bin/empty", "");
  WriteFile(dir / "src/product/docs/big.txt", TextData(400000, 23));
  const auto expected = TreeDigest(dir / "src", true);
  const char* const methods[] = {"z", "o5", "o6", "o7"};  // -lh0- -lh5- -lh6- -lh7-
  const char* const levels[] = {"0", "1", "2"};
  for (const char* method : methods) {
    for (const char* level : levels) {
      const std::string what = std::string("jlha c") + level + method;
      const std::string archive = std::string("J") + level + method + ".LZH";
      RunProgram("jlha", {std::string("c") + level + method, "../" + archive, "product"},
                 dir / "src");
      ASSERT_TRUE(fs::exists(dir / archive)) << what;
      const std::vector<std::string> env = {"DOS_DRIVES=C=" + dir.path().string()};

      const ToolRun listed = RunLzh({"v", archive}, dir.path(), env);
      EXPECT_EQ(listed.status, 0) << what << listed.err;
      for (const char* name : {"product/readme.txt\r\n", "product/docs/big.txt\r\n"}) {
        EXPECT_NE(listed.out.find(name), std::string::npos) << what << listed.out;
      }
      const ToolRun tested = RunLzh({"t", archive}, dir.path(), env);
      EXPECT_EQ(tested.status, 0) << what << tested.err;
      EXPECT_NE(tested.out.find("tested, no errors"), std::string::npos) << what << tested.out;

      const fs::path out = dir / ("out" + std::string(level) + method);
      fs::create_directories(out);
      const ToolRun extracted = RunLzh({"x", "..\\" + archive}, out, env);
      EXPECT_EQ(extracted.status, 0) << what << extracted.err;
      EXPECT_EQ(TreeDigest(out, true), expected) << what;
    }
  }
}

}  // namespace
}  // namespace lzhtest
