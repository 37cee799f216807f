// Text as the package carries it: code page 437 bytes. Everything the builder reads from the
// command line, a manifest or a read-me arrives as UTF-8 on the host.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace mkpackage {

// UTF-8 to code page 437; nullopt when the text is not UTF-8 or (unless replace, which stores
// "?" for it) holds a character that the code page lacks.
std::optional<std::string> Cp437FromUtf8(std::string_view utf8, bool replace = false);

bool IsUtf8(std::string_view text);

// The first character of a UTF-8 text that code page 437 lacks: where it stands (line and
// column from 1, the column counted in characters) and the character itself ("\"€\" (U+20AC)").
// nullopt when the code page holds every character, or when the text is not UTF-8.
struct Unmappable {
  int line = 1, column = 1;
  std::string shown;
};
std::optional<Unmappable> FirstUnmappable(std::string_view utf8);

// The text with control characters shown as \xNN, so that names from a product tree, a
// package or the command line reach the terminal as text.
std::string Visible(std::string_view text);

// Code page 437 to UTF-8, for showing stored texts on the host terminal. Control bytes are
// passed through unchanged.
std::string Utf8FromCp437(std::string_view cp437);

// A read-me as the installer's viewer wants it: code page 437, CR LF line ends, no tabs (the
// viewer shows a tab as a symbol). A file that is not UTF-8 is taken to be in code page 437
// already; a UTF-8 character the code page lacks becomes "?".
std::string ReadMeText(std::string_view bytes);

// ASCII upper case, as DOS folds names; bytes above 127 are left alone.
std::string Upper(std::string_view text);
std::string TrimRight(std::string_view text);
std::string Trim(std::string_view text);

}  // namespace mkpackage
