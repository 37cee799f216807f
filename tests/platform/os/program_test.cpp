// Starting a program in place of this one. A successful start ends the test process, so every
// start runs in a child.
#include <sys/stat.h>
#include <unistd.h>

#include "os_support.h"
#include "platform/host/os_hooks.h"
#include "platform/platform.h"

namespace os_test {
namespace {

class ProgramTest : public DrivesTest {
 protected:
  void SetUp() override {
    DrivesTest::SetUp();
    MakeHostDir(Host("c/Apps"));
    ASSERT_TRUE(platform::ChangeDirectory("\\APPS"));
  }
  // What the child reports: the error code of a failed start, or the started program's output.
  std::string Start(const std::string& name) {
    return InChild([&] {
      if (platform::StartProgram(name)) return std::string("returned true");
      return "error=" + std::to_string(platform::LastError());
    });
  }
};

TEST_F(ProgramTest, MissingProgramsAndFilesThatCannotRunAreRefused) {
  WriteHostFile(Host("c/Apps/README.TXT"), "just text");
  WriteHostFile(Host("c/Apps/NOTES"), "just text");
  WriteHostFile(Host("c/Apps/DOSONLY.EXE"), std::string("MZ\x90\0\3\0\0\0", 8));
  MakeHostDir(Host("c/Apps/FOLDER.EXE"));
  struct Case {
    const char* name;
    int16_t error;
  };
  const Case cases[] = {
      {"GAME", platform::kFileNotFound},  // looked for as GAME.EXE
      {"GAME.COM", platform::kFileNotFound},
      {"NOTES", platform::kFileNotFound},  // NOTES.EXE, not NOTES
      {"FOLDER", platform::kFileNotFound},
      {"README.TXT", platform::kBadFileMode},
      {"readme.txt", platform::kBadFileMode},
      {"DOSONLY", platform::kBadFileMode},  // no program the host can run
      {"NUL", platform::kBadFileMode},      // a device
      {"E:\\GAME", platform::kDeviceUnavailable},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Start(c.name), "error=" + std::to_string(c.error));
  }
}

TEST_F(ProgramTest, AHostProgramTakesOverInTheCurrentDirectory) {
  InstallProbe(Host("c/Apps/Game.Exe"));
  chmod(Host("c/Apps/Game.Exe").c_str(), 0644);  // as unpacked from an archive
  WriteHostFile(Host("c/Apps/SETUP.COM"), "#!/bin/sh\necho script ran in \"$PWD\"\n");
  std::string out = Start("game");
  EXPECT_NE(out.find("program=" + Host("c/Apps/Game.Exe") + "\n"), std::string::npos) << out;
  EXPECT_NE(out.find("dir=C:\\Apps\n"), std::string::npos) << out;
  EXPECT_EQ(out.find("returned"), std::string::npos) << out;
  EXPECT_EQ(out.find("error="), std::string::npos) << out;
  EXPECT_EQ(Start("SETUP.COM"), "script ran in " + Host("c/Apps") + "\n");
}

TEST_F(ProgramTest, TheHookStandsInForTheStart) {
  static std::string seen;
  platform::host::Hooks().startProgram = [](std::string_view name) {
    seen = name;
    platform::SetError(platform::kFileNotFound);
    return false;
  };
  EXPECT_FALSE(platform::StartProgram("ANY"));
  EXPECT_EQ(seen, "ANY");
}

TEST_F(ProgramTest, FreeMemoryIsADosSizedFigureOrTheOverride) {
  int32_t free = platform::FreeMemory();
  EXPECT_GT(free, 0);
  EXPECT_LE(free, 640 * 1024);
  platform::host::Hooks().freeMemory = [] { return int32_t{249999}; };
  EXPECT_EQ(platform::FreeMemory(), 249999);
}

}  // namespace
}  // namespace os_test
