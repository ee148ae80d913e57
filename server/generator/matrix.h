#pragma once
#include <array>

namespace town {

// 4x4 single-precision, column-major ([c * 4 + r]), applied to column vectors;
// translation in elements 12, 13, 14.
using Matrix4 = std::array<float, 16>;

constexpr Matrix4 kIdentity{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

Matrix4 Multiply(const Matrix4& a, const Matrix4& b);
// The generator's transforms multiply on the right: m becomes m x T, m x R.
void Translate(Matrix4& m, float x, float y, float z);
// Right-handed, radians.
void RotateX(Matrix4& m, float a);
void RotateY(Matrix4& m, float a);
void RotateZ(Matrix4& m, float a);
// About x by rx, then y by ry, then z by rz; an angle of exactly 0 is skipped.
void Rotate(Matrix4& m, float rx, float ry, float rz);

}  // namespace town
