// lzh against the reference archivers on generated trees: each tree is archived by lzh and by
// jlha with every method and header level each of them writes, and every archive is extracted
// by the other side and by lhasa. What comes out must be the tree: the same files byte for
// byte, the same empty directories, and every file's modification time (where the reader sets
// times: jlha x does not).
//
// The trees come from a seeded generator: sizes at the edges of blocks and windows, runs of one
// byte value, random bytes, text, empty files, deep and empty directories. ZP_DIFF_SEEDS (a
// comma-separated list) replaces the seeds of a run, to look at more trees than the suite does.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tool_harness.h"

namespace lzhtest {
namespace {
namespace fs = std::filesystem;

// The sizes that matter to the codecs: a few bytes, the 256-byte longest match, the windows of
// -lh5- to -lh7-, and a block's worth of symbols.
constexpr size_t kEdges[] = {0,    1,    2,     3,     255,   256,   257,   4095,  4096,  8191,
                             8192, 8193, 32767, 32768, 32769, 65535, 65536, 65537, 131072};

std::string Content(std::mt19937& random, size_t size) {
  switch (random() % 5) {
    case 0:
      return std::string(size, static_cast<char>(random() % 4 == 0 ? ' ' : random() % 256));
    case 1:
      return RandomData(size, static_cast<uint32_t>(random()));
    case 2:
      return TextData(size, static_cast<uint32_t>(random()));
    case 3: {  // text with a run in the middle
      std::string text = TextData(size, static_cast<uint32_t>(random()));
      const size_t from = size / 3;
      for (size_t i = from; i < size && i < from + size / 3; ++i) text[i] = '\0';
      return text;
    }
    default: {  // a short pattern repeated: matches at every distance up to its period
      std::string unit = RandomData(1 + random() % 300, static_cast<uint32_t>(random()));
      std::string out;
      while (out.size() < size) out += unit;
      out.resize(size);
      return out;
    }
  }
}

// Even seconds in 2001-2020 (DOS times keep two-second steps).
int64_t Time(std::mt19937& random) {
  return 978307200 + static_cast<int64_t>(random() % 315360000u) / 2 * 2;
}

struct Tree {
  std::map<std::string, int64_t> times;  // every file, by path below the root in lower case
  std::set<std::string> emptyDirectories;
};

void SetTime(const fs::path& path, int64_t seconds) {
  struct timespec times[2] = {{seconds, 0}, {seconds, 0}};
  utimensat(AT_FDCWD, path.c_str(), times, 0);
}

std::string Lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// Below root/PRODUCT: 8.3 upper-case names (level 0 and DOS take nothing else).
Tree Generate(const fs::path& root, uint32_t seed) {
  std::mt19937 random(seed);
  Tree tree;
  std::vector<std::string> dirs = {"PRODUCT"};
  std::string deep = "PRODUCT";
  for (int depth = 0; depth < 6; ++depth) {
    deep += "/D" + std::to_string(depth);
    dirs.push_back(deep);
  }
  dirs.push_back("PRODUCT/DOCS");
  dirs.push_back("PRODUCT/BIN");
  for (const std::string& dir : dirs) fs::create_directories(root / dir);
  const int files = 14 + static_cast<int>(random() % 8);
  for (int i = 0; i < files; ++i) {
    size_t size = kEdges[random() % std::size(kEdges)];
    if (random() % 4 == 0) size = random() % 20000;
    const std::string path =
        dirs[random() % dirs.size()] + "/F" + std::to_string(i) + (random() % 2 ? ".TXT" : ".BIN");
    WriteFile(root / path, Content(random, size));
    const int64_t when = Time(random);
    SetTime(root / path, when);
    tree.times[Lower(path)] = when;
  }
  for (const char* empty : {"PRODUCT/EMPTY", "PRODUCT/DOCS/NONE"}) {
    fs::create_directories(root / empty);
    tree.emptyDirectories.insert(Lower(empty));
  }
  // The deepest directory gets an empty file, so that the chain is kept by a file.
  WriteFile(root / deep / "LAST.DAT", "");
  SetTime(root / deep / "LAST.DAT", 1000000000);
  tree.times[Lower(deep + "/LAST.DAT")] = 1000000000;
  return tree;
}

std::map<std::string, int64_t> FileTimes(const fs::path& root) {
  std::map<std::string, int64_t> times;
  for (const auto& item : fs::recursive_directory_iterator(root)) {
    if (!item.is_regular_file()) continue;
    struct stat info {};
    if (stat(item.path().c_str(), &info) != 0) continue;
    times[Lower(fs::relative(item.path(), root).generic_string())] = info.st_mtime;
  }
  return times;
}

std::set<std::string> EmptyDirectories(const fs::path& root) {
  std::set<std::string> dirs;
  for (const auto& item : fs::recursive_directory_iterator(root)) {
    if (item.is_directory() && fs::is_empty(item.path())) {
      dirs.insert(Lower(fs::relative(item.path(), root).generic_string()));
    }
  }
  return dirs;
}

bool HasTool(const char* name) {
  return RunProgram("sh", {"-c", std::string("command -v ") + name}, fs::current_path()).status ==
         0;
}

std::vector<uint32_t> Seeds() {
  std::vector<uint32_t> seeds = {20240611u, 77u};
  if (const char* given = std::getenv("ZP_DIFF_SEEDS")) {
    seeds.clear();
    std::stringstream list(given);
    std::string item;
    while (std::getline(list, item, ',')) seeds.push_back(static_cast<uint32_t>(std::stoul(item)));
  }
  return seeds;
}

// One way through: who writes, with which switches, and who reads.
struct Way {
  const char* writer;   // "lzh" or "jlha"
  std::string options;  // lzh: switches; jlha: the letters after c
  int level;
};

std::string Name(const Way& way) {
  std::string name = std::string(way.writer) + "_";
  for (char c : way.options) {
    if (std::isalnum(static_cast<unsigned char>(c))) name += c;
  }
  return name;
}

std::vector<Way> Ways() {
  std::vector<Way> ways;
  for (int level : {0, 1, 2}) {
    for (const char* method : {"o5", "o6", "o7", "z1"}) {
      ways.push_back({"lzh", "/d1h" + std::to_string(level) + method, level});
    }
    for (const char* method : {"o5", "o6", "o7", "z"}) {
      ways.push_back({"jlha", std::to_string(level) + method, level});
    }
  }
  return ways;
}

void PrintTo(const Way& way, std::ostream* os) {
  *os << Name(way);
}

class Differential : public ::testing::TestWithParam<Way> {};

TEST_P(Differential, EveryReaderGetsTheTreeBack) {
  if (!HasTool("lhasa") || !HasTool("jlha")) GTEST_SKIP() << "lhasa or jlha not installed";
  const Way& way = GetParam();
  for (uint32_t seed : Seeds()) {
    SCOPED_TRACE("seed " + std::to_string(seed) + ", " + Name(way));
    ScratchDir dir;
    const Tree tree = Generate(dir / "src", seed);
    const auto expected = TreeDigest(dir / "src", true);
    const std::vector<std::string> env = {"DOS_DRIVES=C=" + dir.path().string()};
    std::vector<const char*> readers = {"lhasa"};
    if (std::string(way.writer) == "lzh") {
      const ToolRun made =
          RunLzh({"a", way.options, "ARCHIVE.LZH", "SRC\\PRODUCT"}, dir.path(), env);
      ASSERT_EQ(made.status, 0) << made.out << made.err;
      readers.push_back("jlha");
    } else {
      RunProgram("jlha", {"c" + way.options, "../ARCHIVE.LZH", "PRODUCT"}, dir / "src");
      ASSERT_TRUE(fs::exists(dir / "ARCHIVE.LZH"));
      readers.push_back("lzh");
    }
    for (const char* reader : readers) {
      const fs::path out = dir / (std::string("out_") + reader);
      fs::create_directories(out);
      const ToolRun run = std::string(reader) == "lzh"
                              ? RunLzh({"x", "..\\ARCHIVE.LZH"}, out, env)
                              : RunProgram(reader, {"x", "../ARCHIVE.LZH"}, out);
      EXPECT_EQ(TreeDigest(out, true), expected) << reader << "\n" << run.out << run.err;
      // jlha x sets no times at all (its own archives' files too get the time of extraction).
      if (std::string(reader) != "jlha") {
        EXPECT_EQ(FileTimes(out), tree.times) << reader;
      }
      std::set<std::string> empty = EmptyDirectories(out);
      for (const std::string& want : tree.emptyDirectories) {
        EXPECT_TRUE(empty.count(want)) << reader << " lost the empty directory " << want;
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Ways, Differential, ::testing::ValuesIn(Ways()),
                         [](const auto& test) { return Name(test.param); });

}  // namespace
}  // namespace lzhtest
