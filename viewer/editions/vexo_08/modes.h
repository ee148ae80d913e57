#pragma once
// vexo_08's keyboard: '1' anti-aliasing, '2' the post pass, '3' culling.
// 0 SimplePostProcessing, 1 GreyPostProcessing, 2 SepiaPostProcessing.
enum PostMode : int { kPostNormal = 0, kPostGrey = 1, kPostSepia = 2 };

// Returns whether the key was one of the three.
bool ApplyModeKey08(unsigned char key, int& msaaMode, int& postMode, int& cullingMode);
