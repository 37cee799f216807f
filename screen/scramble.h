#pragma once

#include <string>
#include <string_view>

// XORs text with the key, restarting the key when it runs out; its own inverse.
void ScrambleText(std::string& text, std::string_view key);

// The character repeated 30 times in the key of the package's text fields. The package builder
// scrambles with the same key.
constexpr char kScrambleKeyChar = 'Z';
constexpr int kScrambleKeyLength = 30;
std::string ScrambleKey();
