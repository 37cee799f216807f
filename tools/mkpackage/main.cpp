// mkpackage: builds a package (stub, record, archive, archiver, read-me) from a product
// directory; inspects and verifies packages.
#include <cstdio>
#include <string>
#include <vector>

#include "tools/mkpackage/commands.h"
#include "tools/mkpackage/files.h"
#include "tools/mkpackage/options.h"
#include "tools/mkpackage/text.h"

// Picks the command from the first argument and returns its exit status; whatever is not a known
// command word is taken as the arguments of a build. A Failure that a command lets through ends
// here as one line on the error stream and status 1.
int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  try {
    if (!args.empty() && (args[0] == "inspect" || args[0] == "verify")) {
      if (args.size() != 2) {
        auto usage = mkpackage::UsageLine();
        std::fprintf(stderr, "%.*s\n", static_cast<int>(usage.size()), usage.data());
        return 2;
      }
      // The count was checked above, so args[1] exists.
      return args[0] == "inspect" ? mkpackage::Inspect(args[1]) : mkpackage::Verify(args[1]);
    }
    if (!args.empty() && args[0] == "screens")
      return mkpackage::Screens({args.begin() + 1, args.end()}, "/proc/self/exe");
    if (!args.empty() && args[0] == "try") return mkpackage::Try({args.begin() + 1, args.end()});
    // On Linux this link leads to the running program, whatever the current directory or PATH. A
    // product directory named like a command must be given as ./inspect.
    return mkpackage::Build(args, "/proc/self/exe");
  } catch (const mkpackage::Failure& failure) {
    std::fprintf(stderr, "mkpackage: %s\n", mkpackage::Visible(failure.what()).c_str());
    return 1;
  }
}
