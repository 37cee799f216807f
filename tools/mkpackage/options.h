// The builder's options, from the command line and from a manifest (an INI-style file with the
// same keys). Values stay text here; settings.h judges them.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace mkpackage {

// Option key (without the leading "--") to value. Flags hold "1" or "0"; paths read from a
// manifest are already made relative to the manifest's directory. The product directory and
// the output are the keys "product-dir" and "output".
using Options = std::map<std::string, std::string>;

struct ParsedCommandLine {
  Options options;
  bool help = false;
  std::vector<std::string> errors;
};

ParsedCommandLine ParseCommandLine(const std::vector<std::string>& args);

// Reads the manifest into options; problems name the file and the line.
bool LoadManifest(const std::string& path, Options& options, std::vector<std::string>& errors);

// How messages name each option: as typed on the command line ("--product", "-o"), or as the
// manifest's key with the manifest ("product (manifest app.ini)").
using OptionNames = std::map<std::string, std::string>;
OptionNames NameOptions(const Options& manifest, const Options& commandLine,
                        const std::string& manifestPath);

// The command-line options over the manifest's (the command line wins).
Options MergeOptions(const Options& manifest, const Options& commandLine);

std::string HelpText();
std::string_view UsageLine();

}  // namespace mkpackage
