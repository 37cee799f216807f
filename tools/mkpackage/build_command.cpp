/*
 * Runs a build from raw arguments to exit status. The command line is parsed first because it may
 * name a manifest; both sets of options are merged into settings, the product directory is
 * scanned, and the package is written. Each stage starts only if the one before it succeeded.
 * Status 2 marks wrong usage, 1 any other reported failure.
 */
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "tools/mkpackage/build.h"
#include "tools/mkpackage/commands.h"
#include "tools/mkpackage/files.h"
#include "tools/mkpackage/options.h"
#include "tools/mkpackage/product.h"
#include "tools/mkpackage/settings.h"
#include "tools/mkpackage/text.h"

namespace mkpackage {
namespace fs = std::filesystem;
namespace {

// Returns the exit status for a failure, so that callers can print and leave in one statement.
int Report(const std::vector<std::string>& errors) {
  for (const auto& error : errors) std::fprintf(stderr, "mkpackage: %s\n", Visible(error).c_str());
  return 1;
}

// A package written into the product would be packaged itself by the next build.
bool InsideProduct(const Settings& settings) {
  std::error_code error;
  fs::path product = fs::weakly_canonical(settings.productDir, error);
  fs::path output = fs::weakly_canonical(settings.output, error);
  if (error) return false;
  // Paths are compared name by name, not as text: with the product in /work/app, the output
  // /work/app/X.EXE lies inside, while /work/app2.exe does not.
  auto mismatch = std::mismatch(product.begin(), product.end(), output.begin(), output.end());
  return mismatch.first == product.end();
}

}  // namespace

int Build(const std::vector<std::string>& args, const std::string& toolPath) {
  ParsedCommandLine commandLine = ParseCommandLine(args);
  // Help wins over errors found on the same command line.
  if (commandLine.help) {
    std::fputs(HelpText().c_str(), stdout);
    return 0;
  }
  if (!commandLine.errors.empty()) {
    Report(commandLine.errors);
    std::fprintf(stderr, "%.*s\n", static_cast<int>(UsageLine().size()), UsageLine().data());
    return 2;
  }
  std::vector<std::string> errors;
  Options manifest;
  std::string manifestPath;
  if (auto it = commandLine.options.find("manifest"); it != commandLine.options.end()) {
    manifestPath = it->second;
    if (!LoadManifest(manifestPath, manifest, errors)) return Report(errors);
  }
  Options options = MergeOptions(manifest, commandLine.options);
  // Kept beside the merged options so that a message can name the place a value came from.
  const OptionNames names = NameOptions(manifest, commandLine.options, manifestPath);
  // Just the usage line when both are missing; with one of them given, MakeSettings takes over.
  if (!options.count("product-dir") && !options.count("output")) {
    std::fprintf(stderr, "%.*s\n", static_cast<int>(UsageLine().size()), UsageLine().data());
    return 2;
  }
  std::error_code error;
  // Resolves the link to the running program, which gives the directory where the default stub and
  // archiver are looked for.
  fs::path toolDir = fs::canonical(toolPath, error).parent_path();
  std::optional<Settings> settings = MakeSettings(options, toolDir, errors, names);
  if (!settings) return Report(errors);
  if (InsideProduct(*settings))
    return Report({settings->output.string() + ": the package must not lie inside PRODUCT_DIR"});
  std::optional<Product> product = ScanProduct(*settings, errors);
  if (!product) return Report(errors);
  try {
    BuildPackage(*settings, *product);
  } catch (const Failure& failure) {
    return Report({failure.what()});
  }
  return 0;
}

}  // namespace mkpackage
