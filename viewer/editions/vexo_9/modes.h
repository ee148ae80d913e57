#pragma once
// vexo_9's keyboard: '1' anti-aliasing, '2' culling, '4' depth of field.

// Key '1' cycles the anti-aliasing modes 0..3 (the 16-sample mode is never
// selected), key '2' the culling modes 0..2; other keys change nothing.
// Returns whether the key was one of them.
bool ApplyModeKey9(unsigned char key, int& msaaMode, int& cullingMode);
