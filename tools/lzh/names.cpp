/*
 * Judges stored paths before they become file names, and decides which entries a NAME argument
 * selects. Both work on paths separated by '/', where one trailing '/' marks a directory and is
 * dropped before comparing. The path check splits a path into components and gives the reason for
 * the first one refused, or null when none is. Selection compares either the whole path or its
 * last component, in place for plain names and through a backtracking matcher for wildcards.
 */
#include "tools/lzh/names.h"

#include <string>

#include "tools/lzh/text.h"

namespace lzhtool {
namespace {

// Besides the separators, the characters that DOS refuses in a file name, and those of them
// that host paths refuse: wildcards, the drive colon, the DOS separator and what no common host
// file system takes.
constexpr std::string_view kForbidden = "\"*+,:;<=>?[\\]|";
// Lets through + , ; = [ and ], so "A+B.TXT" passes as a host name but not as a DOS name. '/' is
// in neither set because paths are already split at it.
constexpr std::string_view kHostForbidden = "\"*:<>?\\|";

bool AllDotsOrSpaces(std::string_view component) {
  for (char c : component) {
    if (c != '.' && c != ' ') return false;
  }
  return true;
}

const char* UnsafeComponentReason(std::string_view component, bool hostNames) {
  if (component.empty()) return "empty directory name in the path";
  if (component == "." || component == "..") return "\".\" or \"..\" in the path";
  for (char c : component) {
    // Where char is signed, a byte from 0x80 up would be negative and count as a control character
    // without this cast.
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7F) return "control character in the name";
    if ((hostNames ? kHostForbidden : kForbidden).find(c) != std::string_view::npos) {
      return "character not allowed in DOS names";
    }
  }
  if (AllDotsOrSpaces(component)) return "name of dots and spaces only";
  // Asked only for DOS names: "NUL.TXT" is an ordinary file on the host.
  if (!hostNames && IsDeviceName(component)) return "DOS device name";
  return nullptr;
}

// '*' matches any run of characters within one component, '?' any one character.
bool WildMatch(std::string_view pattern, std::string_view text) {
  // p and t walk the pattern and the text. starP remembers the latest '*' and starT where the text
  // it covers ends, so a mismatch can return there instead of failing.
  size_t p = 0, t = 0;
  size_t starP = std::string_view::npos, starT = 0;
  while (t < text.size()) {
    if (p < pattern.size() && pattern[p] == '*') {
      starP = p++;
      starT = t;
    } else if (p < pattern.size() && text[t] != '/' &&
               (pattern[p] == '?' || LowerAscii(pattern[p]) == LowerAscii(text[t]))) {
      ++p;
      ++t;
    } else if (p < pattern.size() && pattern[p] == '/' && text[t] == '/') {
      ++p;
      ++t;
    } else if (starP != std::string_view::npos && text[starT] != '/') {
      // Lets the last '*' take one more character and retries what follows it. With "*.TXT" and
      // "A.B.TXT" the first '.' matches but 'T' fails against 'B', so the star grows until ".TXT"
      // fits at the end. It never grows over a '/'.
      p = starP + 1;
      t = ++starT;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

}  // namespace

bool IsDeviceName(std::string_view component) {
  // DOS ignores the extension and trailing spaces of a device name, so "nul .txt" still counts as
  // NUL.
  std::string_view base = component.substr(0, component.find('.'));
  while (!base.empty() && base.back() == ' ') base.remove_suffix(1);
  static constexpr std::string_view kDevices[] = {"NUL", "CON", "PRN", "AUX", "CLOCK$"};
  for (std::string_view device : kDevices) {
    if (EqualsIgnoreCase(base, device)) return true;
  }
  // COM1 to COM9 and LPT1 to LPT9 match; COM0 and COM10 do not.
  if (base.size() != 4 || base[3] < '1' || base[3] > '9') return false;
  return EqualsIgnoreCase(base.substr(0, 3), "COM") || EqualsIgnoreCase(base.substr(0, 3), "LPT");
}

const char* UnsafePathReason(std::string_view storedPath, bool hostNames) {
  if (storedPath.empty() || storedPath == "/") return "empty name";
  if (storedPath.front() == '/') return "absolute path";
  if (storedPath.size() >= 2 && storedPath[1] == ':') return "drive letter in the path";
  std::string_view rest = storedPath;
  // Removes a single slash, so "A//" still leaves an empty component that is refused. rest cannot
  // be empty here, as the first test has returned for that.
  if (rest.back() == '/') rest.remove_suffix(1);  // a directory entry
  while (true) {
    const size_t slash = rest.find('/');
    if (const char* reason = UnsafeComponentReason(rest.substr(0, slash), hostNames)) {
      return reason;
    }
    if (slash == std::string_view::npos) return nullptr;
    rest.remove_prefix(slash + 1);
  }
}

// Counts the leading characters that make a path absolute: 3 for "C:/A", 2 for "C:A" or "//A", 0
// for "A/B". The result can equal the whole length, as for "C:/".
size_t RootPrefixLength(std::string_view storedPath) {
  size_t length = 0;
  const char first = storedPath.empty() ? '\0' : storedPath[0];
  const bool letter = (first >= 'A' && first <= 'Z') || (first >= 'a' && first <= 'z');
  if (letter && storedPath.size() >= 2 && storedPath[1] == ':') length = 2;
  while (length < storedPath.size() && storedPath[length] == '/') ++length;
  return length;
}

// "APP/SUB/" gives "SUB". The result is a view into the argument's characters and must not outlive
// them.
std::string_view BaseName(std::string_view storedPath) {
  if (!storedPath.empty() && storedPath.back() == '/') storedPath.remove_suffix(1);
  const size_t slash = storedPath.rfind('/');
  return slash == std::string_view::npos ? storedPath : storedPath.substr(slash + 1);
}

namespace {

// A name without wildcards, as most are (the installer asks for one entry per run), is compared
// in place, length first.
bool SameName(std::string_view name, std::string_view subject) {
  if (name.size() != subject.size()) return false;
  for (size_t i = 0; i < name.size(); ++i) {
    if (LowerAscii(name[i]) != LowerAscii(subject[i])) return false;
  }
  return true;
}

}  // namespace

NamePattern::NamePattern(std::string_view name, bool fullPath)
    : pattern_(name), wild_(name.find_first_of("*?") != std::string_view::npos) {
  for (char& c : pattern_) {
    if (c == '\\') c = '/';
  }
  // A separator in the name forces whole-path matching: "SUB\*.TXT" selects "SUB/X.TXT" but not
  // "APP/SUB/X.TXT".
  wholePath_ = fullPath || pattern_.find('/') != std::string::npos;
}

bool NamePattern::Selects(std::string_view storedPath) const {
  if (!storedPath.empty() && storedPath.back() == '/') storedPath.remove_suffix(1);
  const std::string_view subject = wholePath_ ? storedPath : BaseName(storedPath);
  if (!wild_) return SameName(pattern_, subject);
  if (WildMatch(pattern_, subject)) return true;
  // DOS reads "*.*" as every name, also those without an extension.
  if (pattern_.size() >= 2 && pattern_.compare(pattern_.size() - 2, 2, ".*") == 0) {
    // Tries again without the final ".*", so "READ*.*" also selects "README" by way of "READ*".
    return WildMatch(std::string_view(pattern_).substr(0, pattern_.size() - 2), subject);
  }
  return false;
}

}  // namespace lzhtool
