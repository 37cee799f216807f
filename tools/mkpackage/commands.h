// The builder's commands; each returns the process's exit status.
#pragma once

#include <string>
#include <vector>

namespace mkpackage {

int Build(const std::vector<std::string>& args, const std::string& toolPath);
int Inspect(const std::string& package);
int Verify(const std::string& package);
// The pictures of a package's screens, and a trial run of it on a drive of its own.
int Screens(const std::vector<std::string>& args, const std::string& toolPath);
int Try(const std::vector<std::string>& args);

}  // namespace mkpackage
