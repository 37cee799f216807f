/*
 * Defines the toolkit's shared variables; the attributes are all zero until SetColourScheme fills
 * them.
 */
#include "screen/state.h"

int16_t AlertAttr = 0, WindowAttr = 0, FieldAttr = 0, BodyAttr = 0, ShadowAttr = 0, SpareAttr = 0,
        TitleAttr = 0, BarAttr = 0, BodyBackground = 0;

std::string SchemeName;
int16_t ColourMode = 2;

std::string LastKey;
std::string CurrentLine;

std::string PackageFileName;
int32_t StubLength = 0;
