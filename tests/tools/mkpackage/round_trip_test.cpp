// Packages built from product trees give back, through inspect, verify and lhasa, every field
// and every file.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>

#include "helpers.h"

namespace mkpackage_test {
namespace {

// One test parameter: how to make a product tree, how to package it, and the two path prefixes the
// expectations are built from. common and dirBase are written out by hand and must agree with
// args: a --base-path of D:\PRODUCTS\BIG needs BIG and that same path.
struct Tree {
  std::string name;
  std::function<void(const fs::path&)> make;
  std::vector<std::string> args;  // besides the product dir, -o, --stub and --archiver
  std::string common;             // the archive's common directory
  // It has no trailing backslash, because the relative part is appended with its own separator. A
  // root base path is therefore "C:" here: "C:" and "/DATA" become C:\DATA.
  std::string dirBase;            // what DirList lines start with
};

// GoogleTest finds this by argument-dependent lookup and prints the name in failure messages;
// without it a Tree would be shown as raw bytes.
void PrintTo(const Tree& tree, std::ostream* out) {
  *out << tree.name;
}

// The inner cast matters because toupper is undefined for a negative char.
std::string Upper(std::string text) {
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

// Text mode steps through a 20-character phrase and takes the following character instead when the
// draw divides by 3, so the result compresses well without being a plain repeat. The index reaches
// 20 at most, which is the literal's closing NUL and still a valid element.
std::string Mixed(std::mt19937& random, size_t size, bool compressible) {
  std::string bytes(size, '\0');
  for (size_t i = 0; i < size; ++i)
    bytes[i] = compressible ? "the quick brown fox "[i % 20 + (random() % 3 == 0)]
                            : static_cast<char>(random());
  return bytes;
}

void OneFile(const fs::path& dir) {
  WriteFile(dir / "hello.txt", "Hello, DOS.\r\n");
}

// 300 files spread over a tree 5 directories deep, with empty files, text and noise, a
// directory holding only a directory, and an empty one.
void ThreeHundred(const fs::path& dir) {
  // The fixed seed gives the same sizes and contents on each run, so a failure can be repeated.
  std::mt19937 random(42);
  const char* levels[] = {"A", "B", "C", "D", "E"};
  for (int i = 0; i < 300; ++i) {
    fs::path where = dir;
    // Depth runs from 0 to 5 and has the same parity as i, so odd depths lie under A1 and even
    // ones under A0. File 17 goes to A1/B1/C1/D1/E1, file 16 to A0/B0/C0/D0. Directories such as
    // A0 and A1/B1 therefore hold no file of their own and need a marker too.
    int depth = i % 6;
    for (int level = 0; level < depth; ++level)
      where /= std::string(levels[level]) + std::to_string(i % 2);
    size_t size = i % 17 == 0 ? 0 : random() % 9000;
    WriteFile(where / ("F" + std::to_string(i) + ".DAT"), Mixed(random, size, i % 3 != 0));
  }
  fs::create_directories(dir / "ONLY" / "INNER");
  WriteFile(dir / "ONLY" / "INNER" / "DEEP.TXT", "deep");
  fs::create_directories(dir / "VOID");
}

// With no file anywhere, the product directory itself needs a marker besides ONE, TWO and TWO/SUB:
// four DirList lines and four empty entries.
void EmptyDirectories(const fs::path& dir) {
  fs::create_directories(dir / "ONE");
  fs::create_directories(dir / "TWO" / "SUB");
}

void RootTree(const fs::path& dir) {
  WriteFile(dir / "GO.EXE", "#!/bin/sh\necho hi\n");
  WriteFile(dir / "DOC" / "READ.ME", std::string(4000, 'x'));
  fs::create_directories(dir / "DATA");
}

std::vector<Tree> Trees() {
  return {
      {"OneFile",
       OneFile,
       {"--product", "Hello", "--default-dir", "C:\\HELLO", "--hint", "type HELLO"},
       "HELLO",
       "C:\\HELLO"},
      {"ThreeHundredNestedFiveDeep",
       ThreeHundred,
       {"--product", "Three hundred files for the test run", "--title",
        "Forty characters of title, to the last!", "--base-path", "D:\\PRODUCTS\\BIG",
        "--default-dir", "NO CHOICE", "--colours", "1,2,3,4,5,6,7,0,255", "--colour-mode", "14"},
       "BIG",
       "D:\\PRODUCTS\\BIG"},
      {"EmptyDirectoriesOnly",
       EmptyDirectories,
       {"--product", "Nothing", "--base-path", "c:\\empty", "--default-dir", "C:\\Empty"},
       "EMPTY",
       "C:\\EMPTY"},
      // The larger windows, for a host package.
      {"ThreeHundredAsLh7",
       ThreeHundred,
       {"--product", "Three hundred", "--default-dir", "C:\\BIG", "--method", "lh7"},
       "BIG",
       "C:\\BIG"},
      {"RootBasePath",
       RootTree,
       {"--product", "Root", "--base-path", "C:\\", "--default-dir", "C:\\", "--start", "GO"},
       "ROOT",
       "C:"},
  };
}

class RoundTrip : public ::testing::TestWithParam<Tree> {
 protected:
  void SetUp() override {
    fs::create_directories(product_);
    GetParam().make(product_);
    WriteFile(dir_ / "stub", FakeStub());
    WriteFile(dir_ / "lzh", FakeArchiver());
    std::vector<std::string> args = GetParam().args;
    for (std::string extra :
         {product_.string(), std::string("-o"), package_.string(), std::string("--stub"),
          (dir_ / "stub").string(), std::string("--archiver"), (dir_ / "lzh").string()})
      args.push_back(extra);
    RunResult built = Mkpackage(args);
    // A fatal failure in SetUp keeps the test body from running, so the tests can count on a
    // finished package and a filled view_.
    ASSERT_EQ(built.status, 0) << built.err;
    EXPECT_EQ(built.err, "") << "not on a terminal, a good build says nothing";
    RunResult inspected = Mkpackage({"inspect", package_.string()});
    ASSERT_EQ(inspected.status, 0) << inspected.err;
    view_ = ParseInspect(inspected.out);
  }

  // Gives the element after option, or "" when the tree does not set it, which the tests read as
  // "expect the default". The option must be one that takes a value.
  std::string Arg(const std::string& option) const {
    const auto& args = GetParam().args;
    auto it = std::find(args.begin(), args.end(), option);
    return it == args.end() ? "" : *(it + 1);
  }

  // Stored path to content, and the directories that hold no file of their own.
  void Expected(std::map<std::string, std::string>& files, std::vector<std::string>& marked) {
    std::function<void(const fs::path&, const std::string&)> walk = [&](const fs::path& dir,
                                                                        const std::string& rel) {
      // Set by files only. A directory that holds nothing but directories still counts as having
      // none of its own, so ONLY is marked although INNER lies below it.
      bool own = false;
      for (const auto& item : fs::directory_iterator(dir)) {
        std::string name = Upper(item.path().filename().string());
        if (item.is_directory()) {
          walk(item.path(), rel + "/" + name);
        } else {
          own = true;
          files[GetParam().common + rel + "/" + name] = ReadFile(item.path());
        }
      }
      if (!own) {
        // A marker is an empty archive entry paired with a DirList line. For ONLY under
        // D:\PRODUCTS\BIG these are BIG/ONLY/~EMPTY.DIR and D:\PRODUCTS\BIG\ONLY.
        files[GetParam().common + rel + "/~EMPTY.DIR"] = "";
        std::string line = GetParam().dirBase + rel;
        std::replace(line.begin(), line.end(), '/', '\\');
        marked.push_back(line);
      }
    };
    walk(product_, "");
  }

  // Must stay ahead of the two paths below: members are initialised in order of declaration, and
  // both are made from it.
  TempDir dir_;
  fs::path product_ = dir_ / "product";
  fs::path package_ = dir_ / "SETUP.EXE";
  Inspected view_;
};

TEST_P(RoundTrip, InspectGivesBackEveryField) {
  std::string product = Arg("--product");
  EXPECT_EQ(view_.fields["name"], "SETUP.EXE");
  EXPECT_EQ(view_.fields["StubLength"], std::to_string(FakeStub().size()));
  EXPECT_EQ(view_.fields["ProductName"], product);
  EXPECT_EQ(view_.fields["ScreenTitle"], Arg("--title").empty() ? product : Arg("--title"));
  EXPECT_EQ(view_.fields["DefaultDir"], Arg("--default-dir"));
  // The default directory stands in for a missing base path, and either comes back in upper case:
  // c:\empty is reported as C:\EMPTY.
  EXPECT_EQ(view_.fields["BasePath"],
            Upper(Arg("--base-path").empty() ? Arg("--default-dir") : Arg("--base-path")));
  EXPECT_EQ(view_.fields["StartCommand"], Arg("--start").empty() ? "NO START" : Arg("--start"));
  std::string hint = Arg("--hint");
  // The hint is a fixed field of 30 characters, so a missing one comes back as 30 blanks, not as
  // an empty text.
  hint.resize(30, ' ');
  EXPECT_EQ(view_.fields["StartHint"], hint);
  std::string colours = Arg("--colours");
  EXPECT_EQ(view_.fields["ColourBlock"], colours.empty() ? "78,127,30,27,7,15,126,1,112" : colours);
  std::string mode = Arg("--colour-mode");
  EXPECT_EQ(view_.fields["ColourMode"], mode.empty() ? "2" : mode);
}

TEST_P(RoundTrip, InspectGivesBackEveryFileDirectoryAndSize) {
  std::map<std::string, std::string> files;
  std::vector<std::string> marked;
  Expected(files, marked);
  std::vector<std::string> dirList = view_.dirList;
  // Both sides are sorted because directory_iterator promises no order.
  std::sort(dirList.begin(), dirList.end());
  std::sort(marked.begin(), marked.end());
  EXPECT_EQ(dirList, marked);
  EXPECT_EQ(view_.fields["DirCount"], std::to_string(marked.size()));
  std::map<std::string, uint32_t> sizes;
  std::vector<int64_t> expectedSizes;
  for (const auto& [path, content] : files) {
    sizes[path] = static_cast<uint32_t>(content.size());
    expectedSizes.push_back(static_cast<int64_t>(content.size()));
  }
  EXPECT_EQ(view_.entries, sizes);
  // The size table carries no paths, so it is compared as a sorted list. Equal sizes and the zeros
  // of the markers count one by one.
  std::vector<int64_t> table = view_.sizes;
  std::sort(table.begin(), table.end());
  std::sort(expectedSizes.begin(), expectedSizes.end());
  EXPECT_EQ(table, expectedSizes);
}

TEST_P(RoundTrip, VerifyPasses) {
  RunResult verified = Mkpackage({"verify", package_.string()});
  EXPECT_EQ(verified.status, 0) << verified.err;
  EXPECT_EQ(verified.err, "");
}

// Each entry is compressed with the method asked for (-lh5- without --method), or stored.
TEST_P(RoundTrip, EntriesUseTheChosenMethod) {
  const std::string method = Arg("--method").empty() ? "-lh5-" : "-" + Arg("--method") + "-";
  size_t compressed = 0;
  for (const auto& [path, used] : view_.methods) {
    // Directory entries (-lhd-) and stored ones (-lh0-) are legitimate whatever method was asked
    // for.
    if (used == "-lhd-" || used == "-lh0-") continue;
    EXPECT_EQ(used, method) << path;
    ++compressed;
  }
  // Keeps the loop above from passing with nothing checked: two thirds of the 300 files are text,
  // so well over 100 entries must really be compressed.
  if (GetParam().name.find("ThreeHundred") != std::string::npos) {
    EXPECT_GT(compressed, 100u);
  }
}

TEST_P(RoundTrip, LhasaTestsAndExtractsTheArchiveSegment) {
  if (RunProgram("lhasa", {"--version"}).status == 127) GTEST_SKIP() << "lhasa is not installed";
  auto [offset, length] = view_.segments.at("archive");
  std::string archive = ReadFile(package_).substr(offset, length);
  WriteFile(dir_ / "cut.lzh", archive);
  RunResult tested = RunProgram("lhasa", {"t", (dir_ / "cut.lzh").string()});
  EXPECT_EQ(tested.status, 0) << tested.out << tested.err;

  fs::path out = dir_ / "extracted";
  fs::create_directories(out);
  RunResult extracted = RunProgram("lhasa", {"x", (dir_ / "cut.lzh").string()}, out);
  ASSERT_EQ(extracted.status, 0) << extracted.out << extracted.err;
  // lhasa lower-cases DOS names; compare by the upper-case path.
  std::map<std::string, std::string> got;
  // Only regular files are collected. Directories need no check of their own, since one without
  // files is represented by its marker file.
  for (const auto& item : fs::recursive_directory_iterator(out))
    if (item.is_regular_file())
      got[Upper(fs::relative(item.path(), out).generic_string())] = ReadFile(item.path());
  std::map<std::string, std::string> files;
  std::vector<std::string> marked;
  Expected(files, marked);
  // Catches files that should not be there; the loop below only finds missing or changed ones.
  EXPECT_EQ(got.size(), files.size());
  for (const auto& [path, content] : files) {
    auto it = got.find(path);
    ASSERT_NE(it, got.end()) << path << " was not extracted";
    EXPECT_EQ(it->second, content) << path;
  }
}

// The tree's name becomes part of the test name, so it must be unique and made of letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Trees, RoundTrip, ::testing::ValuesIn(Trees()),
                         [](const auto& test) { return test.param.name; });

}  // namespace
}  // namespace mkpackage_test
