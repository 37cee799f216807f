/*
 * Turns the options into a complete Settings, filling in defaults and converting texts to code
 * page 437. Errors are collected instead of ending the work at the first, so one run reports as
 * many as it can; if any was added, no settings are returned. The helpers share one Judge, which
 * carries the options and the error list. Order matters where one value is the default of another:
 * the product name comes before the title, the base path before the default directory, and the
 * output file before the package name.
 */
#include "tools/mkpackage/settings.h"

#include <charconv>

#include "tools/mkpackage/dos_name.h"
#include "tools/mkpackage/text.h"

namespace mkpackage {
namespace {

// What the checks below share: the options, how messages name them, and the errors found.
struct Judge {
  // These are references, so a Judge must not outlive the call that made it. They also let the
  // const methods below append to the caller's error list.
  const Options& options;
  const OptionNames& names;
  bool replace;  // characters that code page 437 lacks become "?"
  std::vector<std::string>& errors;

  // A name supplied by the caller wins; otherwise the option is named as typed on the command
  // line, so \"method\" becomes --method and \"output\" becomes -o.
  std::string Name(const std::string& key) const {
    auto it = names.find(key);
    if (it != names.end()) return it->second;
    return key == "product-dir" ? "PRODUCT_DIR" : key == "output" ? "-o" : "--" + key;
  }
  void Refuse(const std::string& key, const std::string& why) const {
    errors.push_back(Name(key) + ": " + why);
  }
};

// A null result means the option was not given, which callers keep apart from an empty value. The
// pointer leads into options and is valid only as long as that entry is.
const std::string* Find(const Options& options, const char* key) {
  auto it = options.find(key);
  return it == options.end() ? nullptr : &it->second;
}

bool Flag(const Options& options, const char* key) {
  const std::string* value = Find(options, key);
  // Only the exact value \"1\" switches a flag on; any other text counts as off.
  return value != nullptr && *value == "1";
}

// A record text: code page 437, no control characters, at most width bytes.
std::optional<std::string> RecordText(const Judge& judge, const std::string& utf8,
                                      const std::string& key, size_t width) {
  // The order of the checks matters: the search for unmappable characters and the conversion both
  // run on text already known to be UTF-8.
  if (!IsUtf8(utf8)) {
    judge.Refuse(key, "\"" + utf8 + "\" is not UTF-8");
    return std::nullopt;
  }
  if (auto missing = FirstUnmappable(utf8); missing && !judge.replace) {
    judge.Refuse(key, "\"" + utf8 + "\": character " + std::to_string(missing->column) + ", " +
                          missing->shown +
                          ", is not in code page 437 (--replace-unmappable stores ? for it)");
    return std::nullopt;
  }
  // A character missing from the code page gets this far only when judge.replace is set, since the
  // check above has returned otherwise.
  std::optional<std::string> text = Cp437FromUtf8(utf8, true);
  for (char c : *text) {
    // Without the cast, accented letters from 0x80 up would be negative where char is signed, and
    // would be refused as control characters.
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) {
      judge.Refuse(key, "\"" + utf8 + "\" holds a control character");
      return std::nullopt;
    }
  }
  // The width is compared after conversion, because the record stores code page bytes: forty times
  // \"é\" is 80 bytes of UTF-8 but fits a field of 40.
  if (text->size() > width) {
    judge.Refuse(key, "\"" + utf8 + "\" has " + std::to_string(text->size()) +
                          " characters, at most " + std::to_string(width) + " fit");
    return std::nullopt;
  }
  return text;
}

std::optional<long> Integer(const std::string& text, long low, long high) {
  long value = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // The number must use up the whole text, so \"12x\" fails, as do an empty text, a leading plus
  // sign and a value too large for long. Blanks are not skipped, which is why callers trim first.
  if (error != std::errc() || end != text.data() + text.size() || value < low || value > high)
    return std::nullopt;
  return value;
}

// A problem is only recorded. The caller carries on with the path, and the longer error list later
// keeps the settings from being returned.
void Directory(const Judge& judge, const std::string& text, const std::string& key,
               bool longNames) {
  if (auto problem = DosPathProblem(text, longNames); !problem.empty())
    judge.Refuse(key, "\"" + text + "\" " + problem);
}

// Giving colours selects mode 1 and leaving them out mode 2, but an explicit colour-mode overrides
// either, whether or not colours are given.
void Colours(const Judge& judge, Settings& settings) {
  const Options& options = judge.options;
  const std::string* colours = Find(options, "colours");
  const std::string* mode = Find(options, "colour-mode");
  settings.colours = kBuiltInColours;
  settings.colourMode = colours != nullptr ? 1 : 2;
  if (mode != nullptr) {
    if (auto value = Integer(Trim(*mode), -32768, 32767))
      settings.colourMode = static_cast<int16_t>(*value);
    else
      judge.Refuse("colour-mode", "\"" + *mode + "\" is not a whole number from -32768 to 32767");
  }
  if (colours == nullptr) return;
  std::vector<std::string> parts;
  for (size_t start = 0;;) {
    size_t comma = colours->find(',', start);
    // At the last value comma is npos, and the huge length that results is cut by substr to the
    // end of the text. Empty values are kept: \"1,,3\" gives three parts, and the middle one is
    // refused as a number further down.
    parts.push_back(Trim(colours->substr(start, comma - start)));
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  if (parts.size() != settings.colours.size()) {
    judge.Refuse("colours", "\"" + *colours + "\" has " + std::to_string(parts.size()) +
                                " values, 9 are needed");
    return;
  }
  for (size_t i = 0; i < parts.size(); ++i) {
    long high = i == 7 ? 7 : 255;  // the body background is a colour number, the rest attributes
    // Each bad value gets its own message, counted from 1. An 8 in the eighth place is refused, as
    // that place allows 0 to 7, while it would pass in any other.
    if (auto value = Integer(parts[i], 0, high))
      settings.colours[i] = static_cast<int16_t>(*value);
    else
      judge.Refuse("colours", "value " + std::to_string(i + 1) + " \"" + parts[i] +
                                  "\" is not a number from 0 to " + std::to_string(high));
  }
}

void StartCommand(const Judge& judge, Settings& settings) {
  const std::string* start = Find(judge.options, "start");
  // The default is set first, so each early return leaves a usable value.
  settings.startCommand = "NO START";
  if (start == nullptr || IsNoStart(*start)) return;
  // Eight bytes include the extension: DEMO.EXE just fits, SETUP.EXE is too long, and SETUP alone
  // passes.
  auto text = RecordText(judge, *start, "start", 8);
  if (!text) return;
  // Capitals are used for the checks only; the command is stored in the case the user typed.
  std::string name = Upper(*text);
  if (auto problem = DosNameProblem(name, false); !problem.empty()) {
    judge.Refuse("start", "\"" + *start + "\" " + problem);
    return;
  }
  size_t dot = name.find('.');
  // A name without a dot is accepted as it stands.
  if (dot != std::string::npos && name.substr(dot) != ".EXE" && name.substr(dot) != ".COM") {
    judge.Refuse("start", "\"" + *start +
                              "\" is not a program: the installer starts only "
                              "NAME, NAME.EXE or NAME.COM");
    return;
  }
  settings.startCommand = *text;
}

void Paths(const Judge& judge, const std::filesystem::path& toolDir, Settings& settings) {
  const Options& options = judge.options;
  std::vector<std::string>& errors = judge.errors;
  const std::string* productDir = Find(options, "product-dir");
  const std::string* output = Find(options, "output");
  // A missing path does not end the function, so faults in the target and method are reported in
  // the same run.
  if (productDir == nullptr) errors.push_back("no PRODUCT_DIR given");
  if (output == nullptr) errors.push_back("no output given (-o PACKAGE)");
  if (productDir) settings.productDir = *productDir;
  if (output) settings.output = *output;
  const std::string* stub = Find(options, "stub");
  const std::string* archiver = Find(options, "archiver");
  const std::string* readme = Find(options, "readme");
  const std::string* target = Find(options, "target");
  // An unknown target goes on through the host branch below, which does no harm because the
  // refusal already rules out a result.
  if (target != nullptr && *target != "host" && *target != "dos")
    judge.Refuse("target", "host or dos, not " + *target);
  if (target != nullptr && *target == "dos") {
    // The DOS programs come from their own build: beside mkpackage, in its dos folder (the
    // tests' build), or in build-dos of the source tree (./run dos).
    auto dosProgram = [&](const char* name) {
      // The first directory that holds the program wins. If none does, the path beside the tool is
      // returned and no error is recorded here.
      for (const auto& dir : {toolDir, toolDir / ".." / "dos", toolDir / ".." / ".." / "build-dos"})
        if (std::filesystem::exists(dir / name)) return dir / name;
      return toolDir / name;
    };
    settings.stub = stub ? std::filesystem::path(*stub) : dosProgram("STUB.EXE");
    settings.archiver = archiver ? std::filesystem::path(*archiver) : dosProgram("LZH.EXE");
  } else {
    // A path given by the user is taken as it is, without testing whether the file exists.
    settings.stub = stub ? std::filesystem::path(*stub) : toolDir / "stub";
    settings.archiver = archiver ? std::filesystem::path(*archiver) : toolDir / "lzh";
  }
  if (readme) settings.readme = *readme;
  if (const std::string* method = Find(options, "method")) {
    if (*method == "lh5" || *method == "lh6" || *method == "lh7") {
      // The digit is the third character, so \"lh6\" gives 6.
      settings.method = (*method)[2] - '0';
    } else {
      judge.Refuse("method", "lh5, lh6 or lh7, not " + *method);
    }
    // This stands inside the test for --method, so it concerns only a method the user chose.
    if (settings.method != 5 && target != nullptr && *target == "dos")
      judge.Refuse("method", *method + " with --target dos: the DOS archiver reads only lh5");
  }
}

// Needs settings.output, so Paths has to run first.
void PackageName(const Judge& judge, Settings& settings) {
  const std::string* name = Find(judge.options, "name");
  std::string given = name ? *name : settings.output.filename().string();
  if (given.empty()) return;  // no output: already reported
  // Without --name the package is named after the output file, which is then what is wrong.
  const std::string key = name ? "name" : "output";
  const std::string otherwise = name ? "" : " (or give --name)";
  std::string upper = Upper(given);
  if (auto problem = DosNameProblem(upper, false); !problem.empty())
    judge.Refuse(key, "the package's name \"" + given + "\" " + problem + otherwise);
  else if (upper.size() < 4 || upper.substr(upper.size() - 4) != ".EXE")
    judge.Refuse(key, "the package's name \"" + given + "\" does not end in .EXE" + otherwise);
  settings.packageName = upper;
}

}  // namespace

// Case does not matter, but blanks do: the text must otherwise match exactly.
bool IsNoChoice(const std::string& defaultDir) {
  return Upper(defaultDir) == "NO CHOICE";
}
bool IsNoStart(const std::string& startCommand) {
  return Upper(startCommand) == "NO START";
}

// Gives the last part of the path, DEMO for C:\GAMES\DEMO. A path of up to three characters, such
// as a bare drive root or an empty text, has no such part and gives ROOT.
std::string CommonDirectory(const std::string& basePath) {
  if (basePath.size() <= 3) return "ROOT";
  return basePath.substr(basePath.rfind('\\') + 1);
}

// With NO CHOICE the base path is moved to drive C, so D:\DEMO becomes C:\DEMO; this needs a base
// path of at least two characters. A drive root loses its backslash and is returned as the letter
// and colon alone.
std::string DefaultTarget(const Settings& settings) {
  std::string target =
      IsNoChoice(settings.defaultDir) ? "C:" + settings.basePath.substr(2) : settings.defaultDir;
  return target.size() == 3 ? target.substr(0, 2) : target;
}

std::optional<Settings> MakeSettings(const Options& options, const std::filesystem::path& toolDir,
                                     std::vector<std::string>& errors, const OptionNames& names) {
  Settings settings;
  // The list may already hold errors from the caller, so only growth from here on counts as
  // failure.
  size_t errorsBefore = errors.size();
  settings.longNames = Flag(options, "long-names");
  settings.followLinks = Flag(options, "follow-links");
  settings.quiet = Flag(options, "quiet");
  settings.replaceUnmappable = Flag(options, "replace-unmappable");
  const Judge judge{options, names, settings.replaceUnmappable, errors};

  const std::string* product = Find(options, "product");
  const std::string* title = Find(options, "title");
  // Trimming serves only to catch a name made of blanks; the name itself is stored with its
  // blanks.
  if (product == nullptr || Trim(*product).empty()) {
    errors.push_back(judge.Name("product") + " is required");
  } else if (auto text = RecordText(judge, *product, "product", 40)) {
    settings.productName = *text;
  }
  if (title == nullptr) {
    // The product name has been converted and measured by now, so it can be copied without another
    // check.
    settings.screenTitle = settings.productName;
  } else if (auto text = RecordText(judge, *title, "title", 40)) {
    settings.screenTitle = *text;
  }

  const std::string* base = Find(options, "base-path");
  const std::string* defaultDir = Find(options, "default-dir");
  // True only for a real directory. Both a missing option and NO CHOICE leave nothing to derive
  // the base path from.
  bool choice = defaultDir != nullptr && !IsNoChoice(*defaultDir);
  if (base == nullptr && !choice) {
    errors.push_back(defaultDir == nullptr
                         ? "--base-path or --default-dir is required"
                         : judge.Name("default-dir") + " is NO CHOICE: --base-path is required");
  } else {
    // Without --base-path the product's directory is the default directory.
    const std::string key = base ? "base-path" : "default-dir";
    // The key follows the option the text came from, so a message names what the user really
    // typed.
    if (auto text = RecordText(judge, base ? *base : *defaultDir, key, 25)) {
      settings.basePath = Upper(*text);
      Directory(judge, settings.basePath, key, settings.longNames);
      // Reading the first character is valid even for a path already refused: an empty path gives
      // ROOT, and index 0 of an empty string is a zero character.
      char first = CommonDirectory(settings.basePath)[0];
      if (first == '-' || first == '@')
        judge.Refuse(key, "\"" + settings.basePath + "\" ends in a name starting with " + first +
                              ", which the archiver would take for a switch or a list file");
    }
  }
  if (defaultDir == nullptr) {
    settings.defaultDir = settings.basePath;
  } else if (!choice) {
    // Any spelling of case is stored as the one fixed form.
    settings.defaultDir = "NO CHOICE";
  } else if (auto text = RecordText(judge, *defaultDir, "default-dir", 25)) {
    // Unlike the base path, the default directory keeps the user's case; only its check uses
    // capitals.
    settings.defaultDir = *text;
    // Checked above already when it stands for the base path too.
    if (base != nullptr) Directory(judge, Upper(*text), "default-dir", settings.longNames);
  }

  StartCommand(judge, settings);
  if (const std::string* hint = Find(options, "hint")) {
    if (auto text = RecordText(judge, *hint, "hint", 30)) settings.startHint = *text;
  }
  Colours(judge, settings);
  Paths(judge, toolDir, settings);
  PackageName(judge, settings);
  // Settings filled from refused options stay inside this function.
  if (errors.size() != errorsBefore) return std::nullopt;
  return settings;
}

}  // namespace mkpackage
