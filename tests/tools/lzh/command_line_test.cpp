// DOS LHA command syntax: commands, combined switches anywhere, archive extension, names.
#include "tools/lzh/command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace lzhtool {
namespace {

// Checks how ParseCommandLine turns arguments into a command, an archive, names, a base directory
// and switches, without running anything. Parse puts a program name in front, so a test lists just
// what a user types after it, and hands back the result, the filled CommandLine and the error
// text. Every parse that must succeed gets a fresh CommandLine, so values from an earlier one
// cannot hide a missing default or add names.
ParseResult Parse(std::vector<const char*> args, CommandLine& line, std::string& error) {
  args.insert(args.begin(), "lzh");
  return ParseCommandLine(static_cast<int>(args.size()), args.data(), line, error);
}

// One argument carries five switches: "/p1m1c1a1n2" is read as letter and digit pairs, and x,
// which is not among them, stays 0.
TEST(CommandLine, InstallerExtractCall) {
  CommandLine line;
  std::string error;
  ASSERT_EQ(Parse({"e", "/p1m1c1a1n2", "C:\\APP\\~PACK1.LZH", "R\\DOCS\\READ.TXT"}, line, error),
            ParseResult::kRun)
      << error;
  EXPECT_EQ(line.command, 'e');
  EXPECT_EQ(line.archive, "C:\\APP\\~PACK1.LZH");
  // ASSERT rather than EXPECT, since names[0] below would be out of range if the name were
  // missing.
  ASSERT_EQ(line.names.size(), 1u);
  EXPECT_EQ(line.names[0], "R\\DOCS\\READ.TXT");
  const Switches& s = line.switches;
  EXPECT_EQ(s.p, 1);
  EXPECT_EQ(s.m, 1);
  EXPECT_EQ(s.c, 1);
  EXPECT_EQ(s.a, 1);
  EXPECT_EQ(s.n, 2);
  EXPECT_EQ(s.x, 0);
}

// Command and switch letters are accepted in either case. With the three switches taken out, ARC
// and NAME remain in their order as archive and name.
TEST(CommandLine, SwitchesAnywhereAfterTheCommandWithEitherPrefix) {
  CommandLine line;
  std::string error;
  ASSERT_EQ(Parse({"X", "ARC", "-x1", "NAME", "/m2", "/N1"}, line, error), ParseResult::kRun)
      << error;
  EXPECT_EQ(line.command, 'x');
  EXPECT_EQ(line.archive, "ARC.LZH");
  ASSERT_EQ(line.names.size(), 1u);
  EXPECT_EQ(line.names[0], "NAME");
  EXPECT_EQ(line.switches.x, 1);
  EXPECT_EQ(line.switches.m, 2);
  EXPECT_EQ(line.switches.n, 1);
}

// A letter alone or with + sets 1 and a - after the letter sets 0, but "/h" alone gives 0,
// although h is 1 when it is not mentioned at all.
TEST(CommandLine, SwitchValueForms) {
  struct Case {
    const char* arg;
    // A pointer to member, so that each row picks the switch it checks and one loop serves them
    // all.
    uint8_t Switches::*field;
    uint8_t expected;
  };
  const Case cases[] = {
      {"/x", &Switches::x, 1},  {"/x+", &Switches::x, 1}, {"/x-", &Switches::x, 0},
      {"/x0", &Switches::x, 0}, {"/h", &Switches::h, 0},  {"/h2", &Switches::h, 2},
      {"/z", &Switches::z, 1},  {"/z2", &Switches::z, 2}, {"/d1", &Switches::d, 1},
      {"/s", &Switches::s, 1},  {"/r2", &Switches::r, 2}, {"-a+", &Switches::a, 1},
  };
  for (const Case& c : cases) {
    CommandLine line;
    std::string error;
    ASSERT_EQ(Parse({"l", c.arg, "ARC"}, line, error), ParseResult::kRun) << c.arg << error;
    EXPECT_EQ(line.switches.*(c.field), c.expected) << c.arg;
  }
}

TEST(CommandLine, DefaultsWhenNoSwitchIsGiven) {
  CommandLine line;
  std::string error;
  ASSERT_EQ(Parse({"a", "NEW", "DIR"}, line, error), ParseResult::kRun);
  EXPECT_EQ(line.switches.h, 1);  // DOS LHA 2.x writes level 1
  EXPECT_EQ(line.switches.z, 0);
  EXPECT_EQ(line.switches.m, 0);
  EXPECT_EQ(line.switches.d, 0);
}

// Only a dot in the last path component counts as an extension: the one in V1.0 and those in ".."
// do not keep .LZH from being added. An existing extension stays, whatever it is.
TEST(CommandLine, ArchiveExtension) {
  EXPECT_EQ(WithArchiveExtension("ARC"), "ARC.LZH");
  EXPECT_EQ(WithArchiveExtension("arc.lzh"), "arc.lzh");
  EXPECT_EQ(WithArchiveExtension("ARC.DAT"), "ARC.DAT");
  EXPECT_EQ(WithArchiveExtension("C:\\V1.0\\ARC"), "C:\\V1.0\\ARC.LZH");
  EXPECT_EQ(WithArchiveExtension("C:ARC"), "C:ARC.LZH");
  EXPECT_EQ(WithArchiveExtension("..\\ARC"), "..\\ARC.LZH");
}

// v does not survive parsing: it becomes l with x set, so code that looks at line.command has to
// handle only l.
TEST(CommandLine, VIsListWithPaths) {
  CommandLine line;
  std::string error;
  ASSERT_EQ(Parse({"v", "ARC"}, line, error), ParseResult::kRun);
  EXPECT_EQ(line.command, 'l');
  EXPECT_EQ(line.switches.x, 1);
}

// A whole word in the command's place is taken as the archive, and what follows as names. A single
// unknown letter such as "q" is an error instead (see Errors).
TEST(CommandLine, FirstArgumentThatIsNoCommandMeansList) {
  CommandLine line;
  std::string error;
  ASSERT_EQ(Parse({"ARCHIVE", "NAME"}, line, error), ParseResult::kRun);
  EXPECT_EQ(line.command, 'l');
  EXPECT_EQ(line.archive, "ARCHIVE.LZH");
  ASSERT_EQ(line.names.size(), 1u);
}

// For e and x, an argument directly after the archive that ends in a separator or a drive colon is
// the base directory and does not appear among the names.
TEST(CommandLine, BaseDirectoryAfterTheArchiveForExtraction) {
  CommandLine line;
  std::string error;
  ASSERT_EQ(Parse({"x", "ARC", "C:\\DEST\\", "A.TXT"}, line, error), ParseResult::kRun);
  EXPECT_EQ(line.baseDirectory, "C:\\DEST\\");
  ASSERT_EQ(line.names.size(), 1u);
  EXPECT_EQ(line.names[0], "A.TXT");
  CommandLine drive;
  ASSERT_EQ(Parse({"e", "ARC", "D:"}, drive, error), ParseResult::kRun);
  EXPECT_EQ(drive.baseDirectory, "D:");
  EXPECT_TRUE(drive.names.empty());
  // For a, a trailing backslash only names a directory to add.
  CommandLine add;
  ASSERT_EQ(Parse({"a", "ARC", "SRC\\"}, add, error), ParseResult::kRun);
  EXPECT_TRUE(add.baseDirectory.empty());
  ASSERT_EQ(add.names.size(), 1u);
}

TEST(CommandLine, OnlyWholeSwitchGroupsAreSwitches) {
  struct Case {
    std::vector<const char*> args;
    const char* archive;
    std::vector<std::string> names;
  };
  const Case cases[] = {
      // A second '/', a dot or a digit after the prefix makes a path.
      {{"l", "/tmp/x.lzh"}, "/tmp/x.lzh", {}},
      {{"a", "/tmp/x", "/home/ann/f.txt"}, "/tmp/x.LZH", {"/home/ann/f.txt"}},
      {{"a", "X", "-NAME.TXT", "/x1"}, "X.LZH", {"-NAME.TXT"}},
      {{"a", "X", "/1"}, "X.LZH", {"/1"}},
      // After "--" nothing is a switch.
      {{"a", "X", "--", "-x1", "/p"}, "X.LZH", {"-x1", "/p"}},
      {{"x", "--", "-ARC"}, "-ARC.LZH", {}},
  };
  for (const Case& c : cases) {
    CommandLine line;
    std::string error;
    ASSERT_EQ(Parse(c.args, line, error), ParseResult::kRun) << c.args[1] << error;
    EXPECT_EQ(line.archive, c.archive) << c.args[1];
    EXPECT_EQ(line.names, c.names) << c.args[1];
    // The expected value comes from the row itself: just one row ends in "/x1" and must set x. The
    // "-x1" behind "--" must leave it at 0.
    EXPECT_EQ(line.switches.x, std::string_view(c.args.back()) == "/x1" ? 1 : 0) << c.args[1];
  }
  // A group of letters is read as switches, and an unknown letter is refused with the way out.
  CommandLine line;
  std::string error;
  EXPECT_EQ(Parse({"l", "/tmp", "ARC"}, line, error), ParseResult::kError);
  // The message has to mention "--", which is how a user passes a path such as /tmp that looks
  // like a switch group.
  EXPECT_NE(error.find("--"), std::string::npos) << error;
  // Two dashes end the switches only when they stand alone; with letters behind them the argument
  // is refused.
  EXPECT_EQ(Parse({"l", "--frobnicate", "ARC"}, line, error), ParseResult::kError);
}

TEST(CommandLine, TheWholeLhaCommandSet) {
  for (const char* command : {"l", "v", "e", "x", "t", "p", "a", "u", "f", "m", "d"}) {
    CommandLine line;
    std::string error;
    ASSERT_EQ(Parse({command, "ARC", "NAME"}, line, error), ParseResult::kRun) << command;
    EXPECT_EQ(line.command, *command == 'v' ? 'l' : *command);
    // Looks up the command as typed, while ChangesArchive gets the parsed one. For v these differ,
    // but neither v nor l is in the list, so the answer is the same.
    EXPECT_EQ(ChangesArchive(line.command),
              std::string_view("aufmd").find(*command) != std::string_view::npos);
  }
  // Those that add need something to add, d something to delete.
  for (const char* command : {"a", "u", "f", "m", "d"}) {
    CommandLine line;
    std::string error;
    // Here ARC is the archive, which leaves no name for the command to work on.
    EXPECT_EQ(Parse({command, "ARC"}, line, error), ParseResult::kError) << command;
  }
}

TEST(CommandLine, BaseDirectoryWithEitherSeparator) {
  // "/tmp/out/" passes two rules: its second slash makes it a path rather than switches, and its
  // last one makes it the base directory.
  for (const char* base : {"OUT\\", "out/", "/tmp/out/", "D:"}) {
    CommandLine line;
    std::string error;
    ASSERT_EQ(Parse({"x", "ARC", base, "A.TXT"}, line, error), ParseResult::kRun) << base;
    EXPECT_EQ(line.baseDirectory, base);
    EXPECT_EQ(line.names, std::vector<std::string>{"A.TXT"}) << base;
  }
}

TEST(CommandLine, Help) {
  for (const char* ask : {"--help", "/?", "-?"}) {
    CommandLine line;
    std::string error;
    EXPECT_EQ(Parse({ask}, line, error), ParseResult::kHelp) << ask;
    // Help wins even after a complete command, and the ? is not reported as an unknown switch.
    EXPECT_EQ(Parse({"e", "ARC", ask}, line, error), ParseResult::kHelp) << ask;
  }
}

TEST(CommandLine, Errors) {
  // Limits differ by letter: 2 is too much for x but valid for h, z and r, as SwitchValueForms
  // shows, and h ends there, so 3 is refused.
  const std::vector<std::vector<const char*>> wrong = {
      {},                     // nothing at all
      {"q", "ARC"},           // unknown command
      {"l"},                  // no archive
      {"l", "/x1"},           // only switches
      {"l", "/y1", "ARC"},    // unknown switch
      {"l", "/p1q1", "ARC"},  // unknown switch inside a group
      {"l", "/x2", "ARC"},    // value out of range
      {"a", "/h3", "ARC", "F"},
      {"l", "/", "ARC"},  // prefix alone
      {"a", "ARC"},       // nothing to add
  };
  for (const auto& args : wrong) {
    CommandLine line;
    std::string error;
    // The first row is empty, so args[0] may be read for the label only after the check.
    EXPECT_EQ(Parse(args, line, error), ParseResult::kError) << (args.empty() ? "" : args[0]);
    EXPECT_FALSE(error.empty());
  }
}

}  // namespace
}  // namespace lzhtool
