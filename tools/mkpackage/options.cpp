/*
 * Turns the command line and the manifest into the same kind of key and value map, checked against
 * one table of options. ParseCommandLine and LoadManifest look each key up, normalise flags and
 * collect every error instead of stopping at the first. MergeOptions then lays the command line
 * over the manifest, and NameOptions records in parallel how messages should call each key. Values
 * stay plain text here; apart from flags and empty manifest paths, their content is not judged.
 */
#include "tools/mkpackage/options.h"

#include <array>
#include <filesystem>
#include <fstream>

#include "tools/mkpackage/text.h"

namespace mkpackage {
namespace {

// The kind decides how a value is read: a flag takes none on the command line and yes or no in the
// manifest, and a path in the manifest is taken relative to the manifest's directory. On the
// command line text and paths are treated alike.
enum class Kind { kText, kPath, kFlag };

// The argument is the placeholder shown in the help and in "needs a value" messages, and is empty
// for flags. Line breaks in help are kept when it is printed.
struct OptionInfo {
  std::string_view key;
  std::string_view argument;
  Kind kind;
  std::string_view help;
};

// One table serves the command line, the manifest and --help.
constexpr std::array<OptionInfo, 21> kOptions = {{
    {"product", "TEXT", Kind::kText,
     "product name on the screens (at most 40 characters; required)"},
    {"title", "TEXT", Kind::kText,
     "title on the top bar (at most 40 characters; default: the product name)"},
    {"default-dir", "PATH", Kind::kText,
     "target proposed to the user, such as C:\\APPS (at most 25 characters;\n"
     "default: the base path), or 'NO CHOICE': the user picks only the drive\n"
     "and the product goes to the base path's directory on it; this or\n"
     "--base-path is required"},
    {"base-path", "PATH", Kind::kText,
     "the product's directory as recorded, such as C:\\APPS or C:\\ (at most 25\n"
     "characters; default: the default directory); its last name names the\n"
     "archive's common directory (ROOT for a drive's root); required when\n"
     "--default-dir is missing or NO CHOICE"},
    {"start", "NAME", Kind::kText,
     "program offered after installation: NAME (NAME.EXE or NAME.COM) or\n"
     "NAME.EXE or NAME.COM in the product's top directory (at most 8 characters)"},
    {"no-start", "", Kind::kFlag, "offer no program (NO START, the default)"},
    {"hint", "TEXT", Kind::kText,
     "what to type to start the product, shown when no program is offered\n"
     "(at most 30 characters; N/A or empty: none)"},
    {"readme", "FILE", Kind::kPath,
     "read-me shown after installation (UTF-8 or code page 437; stored in code\n"
     "page 437 with CR LF line ends and tabs expanded; at most 327,679,999\n"
     "bytes)"},
    {"colour-mode", "N", Kind::kText,
     "2: built-in colours; 14: the colours of --colours and frames without\n"
     "shadow; other values: the colours of --colours (-32768 to 32767;\n"
     "default 2, or 1 when --colours is given)"},
    {"colours", "A,B,C,D,E,F,G,H,I", Kind::kText,
     "nine attributes 0 to 255: alert, window, field, body, shadow, spare,\n"
     "title, body background (a colour 0 to 7), bar (default: the built-in\n"
     "colour set 78,127,30,27,7,15,126,1,112)"},
    {"name", "NAME.EXE", Kind::kText,
     "the package's own file name, an 8.3 name ending in .EXE; the installer\n"
     "must be started under it (default: the output's file name upper-cased)"},
    {"stub", "FILE", Kind::kPath, "the installer program (default: stub beside mkpackage)"},
    {"archiver", "FILE", Kind::kPath,
     "the archiver the installer runs (default: lzh beside mkpackage;\n"
     "at most 327,679,999 bytes)"},
    {"target", "host|dos", Kind::kText,
     "the machine the package is for (default host); dos takes STUB.EXE and\n"
     "LZH.EXE of the DOS build (beside mkpackage, in its dos folder, or in\n"
     "build-dos of the source tree) unless --stub and --archiver say otherwise"},
    {"method", "lh5|lh6|lh7", Kind::kText,
     "how the archive is compressed (default lh5); lh6 and lh7 look 32 KB and\n"
     "64 KB back instead of 8 KB and pack smaller, for host packages only: the\n"
     "DOS archiver reads only lh5"},
    {"manifest", "FILE", Kind::kPath,
     "read these options from FILE (key = value lines, # comments; paths\n"
     "relative to FILE; product-dir and output name the two arguments);\n"
     "options on the command line win"},
    {"long-names", "", Kind::kFlag,
     "accept names that are not 8.3, for packages installed on the host only"},
    {"follow-links", "", Kind::kFlag,
     "package what symbolic links point to (default: refuse them)"},
    {"replace-unmappable", "", Kind::kFlag,
     "store ? for characters that code page 437 lacks, in the texts and the\n"
     "read-me (default: refuse them, naming where they are)"},
    {"quiet", "", Kind::kFlag, "no progress bar"},
    {"output", "PACKAGE", Kind::kPath, "the package file to write (also -o PACKAGE)"},
}};

// The result points into the constant table, so it stays valid for the whole run; it is null for
// an unknown key.
const OptionInfo* FindOption(std::string_view key) {
  for (const auto& option : kOptions)
    if (option.key == key) return &option;
  return nullptr;
}

// --no-start is stored as the start command the installer knows.
void Store(Options& options, const OptionInfo& option, const std::string& value) {
  // Both options share the key "start", so a --start on the command line replaces a manifest's
  // no-start, and the other way round. With "no-start = no" nothing is stored, and a start command
  // given elsewhere stays.
  if (option.key == "no-start") {
    if (value == "1") options["start"] = "NO START";
    return;
  }
  // A flag switched off in the manifest is stored as "0", so a flag's key being present does not
  // yet mean that it is on.
  options[std::string(option.key)] = value;
}

// Accepts the usual words in any mix of capitals and reduces them to "1" or "0"; for other text it
// returns false and leaves value alone.
bool FlagValue(std::string_view text, std::string& value) {
  std::string lower = Upper(text);
  if (lower == "1" || lower == "YES" || lower == "TRUE" || lower == "ON") {
    value = "1";
  } else if (lower == "0" || lower == "NO" || lower == "FALSE" || lower == "OFF") {
    value = "0";
  } else {
    return false;
  }
  return true;
}

}  // namespace

// Goes through the arguments once. After an error it moves on to the next argument, so that the
// user sees all mistakes together; the caller must look at help and errors before using the
// options.
ParsedCommandLine ParseCommandLine(const std::vector<std::string>& args) {
  ParsedCommandLine result;
  bool startGiven = false, noStartGiven = false, optionsEnded = false;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    // An empty argument and a lone dash count as the product directory, and so does everything
    // after "--", which allows a directory whose name begins with a dash.
    if (optionsEnded || arg.empty() || arg[0] != '-' || arg == "-") {
      if (result.options.count("product-dir")) {
        result.errors.push_back(
            "more than one product directory: " + result.options["product-dir"] + " and " + arg);
      }
      // Stored even after the error above, so a third directory is reported against the second.
      result.options["product-dir"] = arg;
      continue;
    }
    if (arg == "--") {
      optionsEnded = true;
      continue;
    }
    if (arg == "--help" || arg == "-h") {
      // Parsing goes on after this; the caller tests help before it looks at the errors.
      result.help = true;
      continue;
    }
    std::string key, value;
    bool hasValue = false;
    if (arg == "-o") {
      key = "output";
    } else if (arg.rfind("--", 0) == 0) {
      // Other arguments with a single dash, such as -x, leave the key empty. No option has an
      // empty key, so they end as unknown below.
      key = arg.substr(2);
      // Split at the first equals sign only: --title=A=B gives the key title and the value A=B.
      // The value is copied before the key is cut, and --title= counts as an empty value given, so
      // the next argument is not taken.
      if (size_t eq = key.find('='); eq != std::string::npos) {
        value = key.substr(eq + 1);
        key.resize(eq);
        hasValue = true;
      }
    }
    const OptionInfo* option = FindOption(key);
    if (option == nullptr) {
      result.errors.push_back("unknown option " + arg);
      continue;
    }
    if (option->kind == Kind::kFlag) {
      // A flag is switched on by being present, so even --quiet=1 is refused.
      if (hasValue) {
        result.errors.push_back("--" + key + " takes no value");
        continue;
      }
      value = "1";
    } else if (!hasValue) {
      if (i + 1 >= args.size()) {
        result.errors.push_back(arg + " needs a value (" + std::string(option->argument) + ")");
        continue;
      }
      // The next argument is taken as it stands, even with a leading dash, so that "--colour-mode
      // -1" works. Advancing i keeps it from being read again as an option.
      value = args[++i];
    }
    // Remembered separately, because both options are stored under "start" and the map cannot show
    // that the two were given.
    startGiven |= key == "start";
    noStartGiven |= key == "no-start";
    Store(result.options, *option, value);
  }
  // Tested after the loop, so the order of the two options does not matter.
  if (startGiven && noStartGiven)
    result.errors.push_back("--start and --no-start exclude each other");
  return result;
}

// Reads the manifest line by line and goes on after a faulty one, so that a single run reports
// them all. A key given twice keeps its last value.
bool LoadManifest(const std::string& path, Options& options, std::vector<std::string>& errors) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    errors.push_back("manifest " + path + ": cannot be read");
    return false;
  }
  // Paths in the manifest are relative to this directory, so the manifest works from any current
  // directory.
  std::filesystem::path base = std::filesystem::path(path).parent_path();
  std::string line;
  // The list may already hold errors from the caller, so success is judged by whether it grew.
  size_t errorsBefore = errors.size();
  for (int number = 1; std::getline(in, line); ++number) {
    std::string text = Trim(line);
    std::string where = "manifest " + path + ", line " + std::to_string(number) + ": ";
    // Blank lines, comments with # or ; and section headings in brackets are skipped. A # further
    // along a line belongs to the value.
    if (text.empty() || text[0] == '#' || text[0] == ';' || text[0] == '[') continue;
    // Only the first equals sign separates, so a value may contain others.
    size_t eq = text.find('=');
    if (eq == std::string::npos) {
      errors.push_back(where + "expected key = value");
      continue;
    }
    std::string key = Trim(text.substr(0, eq));
    std::string value = Trim(text.substr(eq + 1));
    // Quotes keep blanks at either end of a value.
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
      value = value.substr(1, value.size() - 2);
    const OptionInfo* option = FindOption(key);
    // The product directory has no entry in the table, since on the command line it is a bare
    // argument; the manifest has to accept its key separately.
    bool argument = key == "product-dir";
    // The key "manifest" is in the table but refused here, so that one manifest cannot name
    // another.
    if ((option == nullptr && !argument) || key == "manifest") {
      errors.push_back(where + "unknown key " + key);
      continue;
    }
    if (option != nullptr && option->kind == Kind::kFlag) {
      std::string flag;
      // Command-line flags are stored as "1"; the manifest's words are brought to the same form,
      // so later code meets one spelling.
      if (!FlagValue(value, flag)) {
        errors.push_back(where + key + " must be yes or no");
        continue;
      }
      value = flag;
    }
    // The order of the test matters: option is null for product-dir, and testing argument first
    // keeps it from being dereferenced.
    if (argument || option->kind == Kind::kPath) {
      if (value.empty()) {
        errors.push_back(where + key + " needs a file name");
        continue;
      }
      // With the manifest build/pack.txt, the value ../doc/READ.ME becomes doc/READ.ME. An
      // absolute path replaces the base altogether. The path is tidied as text only, without
      // looking at the disk.
      value = (base / value).lexically_normal().string();
    }
    if (argument)
      options[key] = value;
    else
      Store(options, *option, value);
  }
  // False as soon as one line was refused, although the good lines are already in options; the
  // caller must not go on with them.
  return errors.size() == errorsBefore;
}

// Gives each key the name under which the user wrote it. The command line is entered second and so
// replaces the manifest's name, matching the value that MergeOptions keeps: a title set in both
// places is called --title.
OptionNames NameOptions(const Options& manifest, const Options& commandLine,
                        const std::string& manifestPath) {
  OptionNames names;
  for (const auto& [key, value] : manifest) names[key] = key + " (manifest " + manifestPath + ")";
  for (const auto& [key, value] : commandLine)
    names[key] = key == "product-dir" ? "PRODUCT_DIR" : key == "output" ? "-o" : "--" + key;
  return names;
}

// Starts from a copy of the manifest's options and overwrites key by key, so what the command line
// does not mention is left as the manifest has it.
Options MergeOptions(const Options& manifest, const Options& commandLine) {
  Options merged = manifest;
  for (const auto& [key, value] : commandLine) merged[key] = value;
  return merged;
}

// Views a string literal, so it stays valid for the whole run; callers print it with an explicit
// length, as a view need not end in a zero.
std::string_view UsageLine() {
  return "usage: mkpackage [options] PRODUCT_DIR -o PACKAGE | mkpackage inspect PACKAGE | "
         "mkpackage verify PACKAGE (--help for more)";
}

// The opening text is fixed, while the option list is built from the table, so a new entry there
// appears in the help without further work.
std::string HelpText() {
  std::string text =
      "mkpackage: makes a self-installing DOS package from a product directory.\n"
      "\n"
      "  mkpackage [options] PRODUCT_DIR -o PACKAGE\n"
      "  mkpackage inspect PACKAGE    the record, the segments and the archive listing\n"
      "  mkpackage verify PACKAGE     every length, the record, every check sum and CRC\n"
      "  mkpackage screens PACKAGE -o DIR [--font FILE]\n"
      "                               a PNG picture of each screen along the main path\n"
      "  mkpackage try PACKAGE [--keep DIR]\n"
      "                               run it on a drive C of its own (DOS: in DOSBox)\n"
      "\n"
      "Every file and directory below PRODUCT_DIR is packaged, below one common\n"
      "directory; names must be DOS 8.3 names (upper-cased), at most 8,191 files.\n"
      "\n"
      "Required: PRODUCT_DIR, -o PACKAGE, --product, and --default-dir (a path)\n"
      "or --base-path; a manifest may give any of them.\n"
      "\n"
      "Options:\n";
  for (const auto& option : kOptions) {
    std::string head = "  --" + std::string(option.key);
    if (!option.argument.empty()) head += " " + std::string(option.argument);
    text += head + "\n";
    std::string_view help = option.help;
    // Each round takes one line of the help and indents it by six spaces: "a\nb" gives a round for
    // a and one for b. At the last line end is npos, substr takes all that is left, and the view
    // is emptied to stop the loop.
    while (!help.empty()) {
      size_t end = help.find('\n');
      text += "      " + std::string(help.substr(0, end)) + "\n";
      help = end == std::string_view::npos ? std::string_view() : help.substr(end + 1);
    }
  }
  // Added by hand, because --help is handled before the table is searched and has no entry in it.
  text += "  --help\n      this text\n";
  return text;
}

}  // namespace mkpackage
