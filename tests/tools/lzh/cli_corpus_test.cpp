// Real archives of many other makers, extracted by lzh x and by lhasa side by side: the files
// must agree byte for byte (names compared without case: lhasa folds DOS names to lower case).
// The hostile archives of regression/ have tests of their own.
#include <gtest/gtest.h>

#include <string>

#include "lzh_corpus.h"
#include "tool_harness.h"

namespace lzhtest {
namespace {
namespace fs = std::filesystem;

const fs::path kArchives = zp_test::LzhCorpusPath("archives");

// Where lzh and lhasa part on purpose, and what lzh says about it (it exits 1).
const std::pair<const char*, const char*> kReported[] = {
    {"generated/pm1/pm1.pma", "unsupported method -pm1-"},
    // A file "subdir" stands where a later entry needs a directory; lhasa stops there, lzh
    // reports the entry and goes on with the next.
    {"lh2_222/easubdir.lzh", "subdir\\subdir2\\hello.txt: cannot create"},
    // Members without a name, which lhasa takes for the end of the archive.
    {"lha_unix114i/h0_subdir.lzh", "(no name): refused: empty name"},
};

const char* Reported(const std::string& archive) {
  for (const auto& [name, message] : kReported) {
    if (archive == name) return message;
  }
  return nullptr;
}

bool HasSymlink(const fs::path& root) {
  for (const auto& item : fs::recursive_directory_iterator(root)) {
    if (item.is_symlink()) return true;
  }
  return false;
}

TEST(Corpus, LzhExtractsWhatLhasaExtracts) {
  ZP_NEEDS_LZH_CORPUS();
  std::vector<fs::path> archives;
  for (const auto& item : fs::recursive_directory_iterator(kArchives)) {
    if (item.is_regular_file() && item.path().parent_path().filename() != "regression") {
      archives.push_back(item.path());
    }
  }
  std::sort(archives.begin(), archives.end());
  ASSERT_GT(archives.size(), 50u);
  int compared = 0;
  for (const fs::path& archive : archives) {
    const std::string name = fs::relative(archive, kArchives).string();
    ScratchDir dir;
    fs::copy_file(archive, dir / "A.LZH");
    fs::create_directories(dir / "ours");
    fs::create_directories(dir / "lhasa");
    const ToolRun reference = RunProgram("lhasa", {"xfq2", "../A.LZH"}, dir / "lhasa");
    if (HasSymlink(dir / "lhasa")) continue;  // links are skipped by lzh, made by lhasa
    const ToolRun ours =
        RunLzh({"x", "/a1", "..\\A.LZH"}, dir / "ours", {"DOS_DRIVES=C=" + dir.path().string()});
    const auto mine = TreeDigest(dir / "ours", true);
    const auto theirs = TreeDigest(dir / "lhasa", true);
    if (const char* message = Reported(name)) {
      EXPECT_EQ(ours.status, 1) << name;
      EXPECT_NE(ours.err.find(message), std::string::npos) << name << ": " << ours.err;
      for (const auto& file : mine) {
        const auto same = std::find_if(theirs.begin(), theirs.end(),
                                       [&](const auto& t) { return t.first == file.first; });
        if (same != theirs.end()) {
          EXPECT_EQ(*same, file) << name;
        }
      }
      continue;
    }
    EXPECT_EQ(ours.status, 0) << name << ": " << ours.err;
    EXPECT_EQ(reference.status, 0) << name << ": " << reference.err;
    EXPECT_EQ(mine, theirs) << name;
    ++compared;
  }
  EXPECT_GT(compared, 50);
}

}  // namespace
}  // namespace lzhtest
