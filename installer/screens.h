// Small drawing helpers that the installer's screens share, and the message box of the target
// area (rows 19 to 23) that the validation reports and the disk error handler use.
#pragma once

#include <string_view>

void Blank(int row, int col, int count, int attr);
// Centred on the 80-column screen: rounded, (80 - length) / 2 with a half to the even
// neighbour, or truncated, (80 - length) \ 2.
void PrintRounded(int row, std::string_view text, int attr);
void PrintTruncated(int row, std::string_view text, int attr);

// Saves rows 19-23, columns 10-70, and draws the alert frame 20, 15, 22, 65.
void OpenMessageBox();
// Sets the message line and writes it centred (rounded) on row 21.
void ShowMessageLine(std::string_view text);
// Puts the saved rows back.
void CloseMessageBox();
