#pragma once

#include <string>
#include <string_view>

// Edits the fixed-width field text at (row, col) until a key it does not handle; the key is
// left in LastKey, col is the start column again on return.
void EditField(int& row, int& col, int attr, std::string& text, std::string_view firstKey,
               std::string_view conceal);
