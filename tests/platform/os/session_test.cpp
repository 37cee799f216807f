// Ending the process: files closed, the hook called, the report of a failure.
#include "os_support.h"
#include "platform/host/os_hooks.h"
#include "platform/platform.h"

namespace os_test {
namespace {

class SessionTest : public DrivesTest {};

// Kept outside the tests because ReportWhetherClosed receives just the status and has no other way
// to reach the handle.
platform::File openFile = 0;

void ReportWhetherClosed(int status) {
  char byte;
  uint16_t got;
  // A failed read counts as closed. The tests put one unread byte in the file, so a handle still
  // open has something to return.
  bool closed = !platform::Read(openFile, &byte, 1, got);
  platform::WriteErr("hook status=" + std::to_string(status) + " closed=" + std::to_string(closed) +
                     "\n");
}

TEST_F(SessionTest, ExitClosesTheFilesBeforeTheHook) {
  WriteHostFile(Host("c/A.TXT"), "a");
  ASSERT_TRUE(platform::Open("A.TXT", platform::Access::kRead, openFile));
  platform::host::Hooks().beforeExit = ReportWhetherClosed;
  // The statement runs in a child process, which inherits the hook and the open file; the pattern
  // is matched against its stderr.
  EXPECT_EXIT(platform::Exit(7), testing::ExitedWithCode(7), "hook status=7 closed=1");
}

TEST_F(SessionTest, FailReportsTheMessageAndTheErrorCode) {
  WriteHostFile(Host("c/A.TXT"), "a");
  ASSERT_TRUE(platform::Open("A.TXT", platform::Access::kRead, openFile));
  platform::host::Hooks().beforeExit = ReportWhetherClosed;
  platform::File missing;
  EXPECT_FALSE(platform::Open("MISSING.TXT", platform::Access::kRead, missing));
  EXPECT_EXIT(platform::Fail("cannot go on"), testing::ExitedWithCode(1),
              "cannot go on \\(error 53\\)\nhook status=1 closed=1");
  // The failed Open happened in this process, so its code would still be appended here; the
  // anchored pattern allows neither that suffix nor a hook line.
  platform::ClearError();
  platform::host::Hooks().beforeExit = nullptr;
  EXPECT_EXIT(platform::Fail("plain"), testing::ExitedWithCode(1), "^plain\n$");
}

TEST(SessionEnvironmentTest, GetEnvIsEmptyForUnsetNames) {
  setenv("ZP_OS_TEST_VALUE", "a=b;c", 1);
  EXPECT_EQ(platform::GetEnv("ZP_OS_TEST_VALUE"), "a=b;c");
  unsetenv("ZP_OS_TEST_VALUE");
  EXPECT_EQ(platform::GetEnv("ZP_OS_TEST_VALUE"), "");
}

}  // namespace
}  // namespace os_test
