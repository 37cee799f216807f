/*
 * Builds installer packages for the tests and provides the files and the archiver script around
 * them. Record lays out the configuration and its check sums, Bytes joins it to the stub and the
 * other segments, and PlacePackage writes the result and sets the global PatchRecord to match.
 * That must happen before RunInstaller starts the installer in isolation. FakeArchiver returns a
 * script that can serve as the archiver segment and print text made by Listing.
 */
#include "tests/installer/support/package.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "installer/package_layout.h"
#include "installer/patch_record.h"
#include "installer/steps.h"
#include "lzh/crc16.h"
#include "screen/scramble.h"

namespace testing_pkg {

namespace {

// Low byte first; the unsigned cast keeps the bit pattern of negative values, so -2 becomes FE FF.
void PutLe16(std::string& out, int16_t value) {
  for (int i = 0; i < 2; ++i)
    out += static_cast<char>((static_cast<uint16_t>(value) >> (8 * i)) & 0xFF);
}
void PutLe32(std::string& out, int32_t value) {
  for (int i = 0; i < 4; ++i)
    out += static_cast<char>((static_cast<uint32_t>(value) >> (8 * i)) & 0xFF);
}

// The result has exactly width bytes, so the fields after it keep their offsets. Padding comes
// before scrambling, so the blanks are scrambled too.
std::string Field(std::string_view text, size_t width, bool scrambled) {
  std::string field(text.substr(0, width));
  field.resize(width, ' ');
  if (scrambled) ScrambleText(field, ScrambleKey());
  return field;
}

void RemoveTree(const std::string& path) {
  struct stat st {};
  // lstat does not follow links, so a symbolic link is removed itself and its target stays.
  if (lstat(path.c_str(), &st) != 0) return;
  if (S_ISDIR(st.st_mode)) {
    // A directory without read and write permission could not be listed or emptied.
    chmod(path.c_str(), 0755);
    if (DIR* dir = opendir(path.c_str())) {
      while (dirent* entry = readdir(dir)) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..") RemoveTree(path + "/" + name);
      }
      closedir(dir);
    }
    // rmdir takes only empty directories, so the contents have to go first.
    rmdir(path.c_str());
  } else {
    unlink(path.c_str());
  }
}

// prefix is empty or ends in a slash. A directory that cannot be opened adds nothing, so a missing
// root gives an empty list.
void Walk(const std::string& root, const std::string& prefix, std::vector<std::string>& out) {
  DIR* dir = opendir((root + "/" + prefix).c_str());
  if (dir == nullptr) return;
  while (dirent* entry = readdir(dir)) {
    const std::string name = entry->d_name;
    if (name == "." || name == "..") continue;
    struct stat st {};
    const std::string relative = prefix + name;
    lstat((root + "/" + relative).c_str(), &st);
    if (S_ISDIR(st.st_mode)) {
      out.push_back(relative + "/");
      Walk(root, relative + "/", out);
    } else {
      out.push_back(relative);
    }
  }
  closedir(dir);
}

// The original size right-aligned in the listing's column, as lzh writes it.
std::string Statistics(size_t original) {
  std::string size = std::to_string(original);
  // A 64-bit size_t has at most 20 digits, so the subtraction from 22 cannot wrap.
  return std::string(22 - size.size(), ' ') + size +
         "        12 100.0% 10-01-01  0:00:00 a--w -lh0- 9778";
}

}  // namespace

std::string Package::Record() const {
  std::string record;
  record += Field(productName, layout::kProductNameWidth, true);
  record += Field(defaultDir, layout::kDefaultDirWidth, true);
  record += Field(startCommand, layout::kStartCommandWidth, true);
  record += Field(screenTitle, layout::kScreenTitleWidth, true);
  // The zeros written here and after the colour mode hold the places that Set16 fills at the end.
  PutLe16(record, 0);
  PutLe16(record, colourMode);
  PutLe32(record, 0);
  PutLe16(record, 0);
  record += Field(basePath, layout::kBasePathWidth, true);
  for (int16_t c : colours) PutLe16(record, c);
  record += Field(startHint, layout::kStartHintWidth, false);
  // Only the directory lines are preceded by a count; the sizes run to the end of the record.
  PutLe16(record, static_cast<int16_t>(dirList.size()));
  for (const std::string& line : dirList) record += line + "\r\n";
  for (int32_t size : sizes) PutLe32(record, size);
  // The check sums as the builder sets them, each over a segment with its length field but the
  // stub's and the record's own.
  auto check = [](std::string_view bytes, bool withLength) {
    std::string counted;
    // With the length, the sum covers the same bytes that Bytes writes for the segment: four
    // length bytes, then the data.
    if (withLength) PutLe32(counted, static_cast<int32_t>(bytes.size()));
    counted += bytes;
    return static_cast<int16_t>(
        lzh::Crc16(0xFFFF, reinterpret_cast<const uint8_t*>(counted.data()), counted.size()));
  };
  const auto Set16 = [&record](size_t at, int16_t value) {
    record[at] = static_cast<char>(value & 0xFF);
    record[at + 1] = static_cast<char>((value >> 8) & 0xFF);
  };
  Set16(layout::kSpareWord1, check(stub, false));
  // The long holds two sums, the archiver's in its first two bytes and the readme's in the next
  // two, or 0 without a readme.
  Set16(layout::kSpareLong, check(archiver, true));
  Set16(layout::kSpareLong + 2, readme ? check(*readme, true) : 0);
  // This has to come last: the record's own sum covers the three sums above, with its own word
  // still zero. Any field changed after this line would make it wrong.
  Set16(layout::kSpareWord2, check(record, false));
  return record;
}

std::string Package::Bytes() const {
  // The stub gets no length field. The record's length field starts right behind it, and PatchStub
  // is given the stub's size to mark that place.
  std::string bytes = stub;
  const std::string record = Record();
  for (const std::string* segment : {&record, &archive, &archiver}) {
    PutLe32(bytes, static_cast<int32_t>(segment->size()));
    bytes += *segment;
  }
  // Without a readme not even a length field is written, so the file ends with the archiver.
  if (readme) {
    PutLe32(bytes, static_cast<int32_t>(readme->size()));
    bytes += *readme;
  }
  return bytes;
}

TempDir::TempDir() {
  // mkdtemp writes the chosen name over the X's, so this must be a writable array.
  char pattern[] = "/tmp/zp_installer_XXXXXX";
  if (mkdtemp(pattern) == nullptr) throw std::runtime_error("mkdtemp");
  path = pattern;
}
TempDir::~TempDir() {
  RemoveTree(path);
}

void WriteFile(const std::string& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// A missing file reads as an empty string, just like an empty one; Exists tells the two apart.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

bool Exists(const std::string& path) {
  struct stat st {};
  return lstat(path.c_str(), &st) == 0;
}

void MakeDirs(const std::string& path) {
  // For "/tmp/a/ZAM" this makes "/tmp", "/tmp/a" and, once no slash is left, the whole path. mkdir
  // fails on directories that already exist, and the loop simply goes on.
  for (size_t at = 1; at != std::string::npos;) {
    at = path.find('/', at + 1);
    mkdir(path.substr(0, at).c_str(), 0755);
  }
}

std::vector<std::string> Tree(const std::string& root) {
  std::vector<std::string> out;
  Walk(root, "", out);
  // readdir gives no fixed order, while the tests compare with literal lists. By byte value "ZAM/"
  // comes before "ZAMTROVE.EXE".
  std::sort(out.begin(), out.end());
  return out;
}

void PatchStub(std::string_view name, int32_t stubLength) {
  std::string padded(name);
  // Shorter names are filled with blanks and longer ones cut to the field's length.
  padded.resize(layout::kPatchNameLength, ' ');
  for (int i = 0; i < layout::kPatchNameLength; ++i)
    PatchRecord[layout::kPatchNameOffset + i] = static_cast<uint8_t>(padded[i]);
  for (int i = 0; i < 4; ++i)
    PatchRecord[layout::kPatchLengthOffset + i] =
        static_cast<uint8_t>((static_cast<uint32_t>(stubLength) >> (8 * i)) & 0xFF);
}

void PlacePackage(const std::string& dir, const Package& package, std::string_view name) {
  WriteFile(dir + "/" + std::string(name), package.Bytes());
  PatchStub(name, static_cast<int32_t>(package.stub.size()));
}

std::string Listing(const std::vector<std::string>& names) {
  std::string text = "\r\nListing of archive : '~PACK1.LZH'\r\n\r\n";
  text += "  Name          Original    Packed  Ratio   Date     Time   Attr Type  CRC\r\n";
  text += "--------------  --------  -------- ------ -------- -------- ---- ----- ----\r\n";
  // An empty archive has neither the closing rule nor a line of totals.
  if (names.empty()) return text + "    no file\r\n";
  // The size of what the stand-in archiver writes: "extracted " and the name with backslashes.
  for (const std::string& name : names)
    text += name + "\r\n" + Statistics(10 + name.size()) + "\r\n";
  text += "--------------  --------  -------- ------ -------- --------\r\n";
  text += "    " + std::to_string(names.size()) +
          " files         12        12 100.0% 10-01-01  0:00:00\r\n";
  return text;
}

// Both paths go between single quotes in the script as they are, so they must not contain a single
// quote.
std::string FakeArchiver(const std::string& listingPath, const std::string& logPath) {
  std::string script = "#!/bin/sh\n";
  // Logging comes before the case, so a run that is made to fail or is killed is still recorded.
  script += "echo \"$(pwd)|$*\" >> '" + logPath + "'\n";
  script += "case \"$1\" in\n";
  script += "  l) cat '" + listingPath + "'; cp ~PACK1.LZH '" + logPath + ".pack'; cp ~LHA.EXE '" +
            logPath + ".lha'\n";
  script +=
      "     if grep -qx 'fail listing' '" + logPath + ".faults' 2>/dev/null; then exit 1; fi ;;\n";
  // The shell sees s/.*\\//, which drops everything up to the last backslash: SUB\A.TXT is written
  // as A.TXT, while faults are looked up by the full name.
  script += "  e) name=$(printf '%s' \"$4\" | sed 's/.*\\\\//')\n";
  // The name reaches awk through the environment because awk -v would interpret its backslashes as
  // escapes.
  script += "     fault=$(N=\"$4\" awk '$2 == ENVIRON[\"N\"] { print $1 }' '" + logPath +
            ".faults' 2>/dev/null)\n";
  script += "     case \"$fault\" in\n";
  script += "       fail) exit 1 ;;\n";
  script += "       vanish) exit 0 ;;\n";
  // The shell kills itself, so its caller sees death by a signal instead of an exit status.
  script += "       kill) kill -KILL $$ ;;\n";
  script += "       short) printf 'cut' > \"$name\"; exit 0 ;;\n";
  script += "     esac\n";
  // printf adds no newline, so A.TXT gives 10 + 5 = 15 bytes, the size Listing states for it.
  script += "     printf 'extracted %s' \"$4\" > \"$name\" ;;\n";
  script += "esac\n";
  return script;
}

headless::RunResult RunInstaller(int timeoutSeconds) {
  // The leading :: selects the installer's own function; without it the lambda would call this
  // wrapper again.
  return headless::RunIsolated([] { ::RunInstaller(); }, timeoutSeconds);
}

void TypeLine(std::string_view text) {
  headless::PushText(text);
  headless::PushKey(headless::kEnter);
}

}  // namespace testing_pkg
