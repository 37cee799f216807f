// Shared variables of the text-mode toolkit. They live for the whole run; the installer reads
// and sets them like its own (installer/state.h holds the rest).
#pragma once

#include <cstdint>
#include <string>

// The colour scheme, written only by SetColourScheme.
extern int16_t AlertAttr, WindowAttr, FieldAttr, BodyAttr, ShadowAttr, SpareAttr, TitleAttr,
    BarAttr, BodyBackground;

// "COLOR" or "MONO", chosen once at start-up.
extern std::string SchemeName;
// 2 = built-in colours; other values take ColourBlock on a colour display; 14 also drops the
// frame shadows.
extern int16_t ColourMode;

// The key that ended EditField or that the read-me viewer acts on: one character for an
// ordinary key, two (a zero and the scan code) for an extended key.
extern std::string LastKey;
// The line last read by ReadTextLine.
extern std::string CurrentLine;

// The package's own file name and the length of its program part. SetColourScheme reads the
// configured colours from the package file through them.
extern std::string PackageFileName;
extern int32_t StubLength;
