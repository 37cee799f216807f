#pragma once

// A double-line frame with a one-column margin, cleared inside, with a see-through shadow on
// the right and below unless ColourMode is 14.
void DrawFrame(int top, int left, int bottom, int right, int attr);
