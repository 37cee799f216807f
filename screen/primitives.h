// Screen primitives and the shared small routines of the toolkit.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/platform.h"

// Fills the colour scheme for "COLOR" or "MONO" (built-in, or ColourBlock from the package
// file when ColourMode is not 2 on a colour display). False when the package file could not
// be read; the platform error code tells why.
bool SetColourScheme(std::string_view name);
int16_t MakeAttr(int16_t fg, int16_t bg);
int16_t Choose(int16_t flag, int16_t a, int16_t b);
std::string ChooseText(int16_t flag, std::string_view a, std::string_view b);
// Writes text from (row, col), 1-based and clamped; attr < 0 keeps the cells' attributes.
void PrintAt(int row, int col, std::string_view text, int attr);
void SetBlinking(int mode);
void FlushKeyboard();
void WaitTicks(int n);
int32_t FreeDiskBytes(int drive);
// ScreenBuffer: byte 0 = width - 1, byte 1 = height - 1, then the cells (character, attribute)
// row by row, and two spare bytes.
void SaveRegion(int top, int left, int bottom, int right, std::string& buffer);
void RestoreRegion(int row, int col, const std::string& buffer);
// Reads one line into CurrentLine. False only when the platform read failed.
bool ReadTextLine(platform::File file);

// Waits for any key (extended keys included) and returns it in BIOS form.
uint16_t WaitKey();
// Waits up to n ticks; a key ends the pause early (the key is taken). True when a key ended it.
bool PauseOrKey(int ticks);
