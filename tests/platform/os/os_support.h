// Fixtures for the host OS tests: temporary directories as drives, host-side file helpers, a
// child process to run code that ends the process or needs other rights, tmpfs mounts.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace os_test {

// A fresh directory tree with C and D as drives ("C=<root>/c;D=<root>/d"), C current, the
// interpreter's environment variables cleared. Removed afterwards.
class DrivesTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  // Host path below the temporary root ("c/GAMES/X").
  std::string Host(const std::string& relative) const { return root_ + "/" + relative; }
  // Mounts a tmpfs at the directory below the root, in a mount namespace of this process alone
  // (nothing stays mounted after the test); false when this process may not mount.
  bool Mount(const std::string& relative, const std::string& options);
  bool RemountReadOnly(const std::string& relative);
  std::string root_;
  std::vector<std::string> mounts_;
};

void WriteHostFile(const std::string& path, const std::string& content);
std::string ReadHostFile(const std::string& path);  // empty when missing
bool HostExists(const std::string& path);           // lstat: links count too
void MakeHostDir(const std::string& path);
// Copies the probe program to path (a program inside a drive).
void InstallProbe(const std::string& path);

// Runs body in a forked child and returns what it returned (the child's report) or, when it
// ended the process itself, what it wrote to standard output. status gets the exit status.
std::string InChild(const std::function<std::string()>& body, int* status = nullptr);

}  // namespace os_test
