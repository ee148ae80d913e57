/*
 * Builds transforms as column-major 4 x 4 matrices: row r of column c is at c * 4 + r, which puts
 * the translation at 12 to 14. Each operation multiplies on the right, so it acts in the local
 * axes of m, and the latest one reaches a point first.
 */
#include "matrix.h"

#include <cmath>

namespace town {

Matrix4 Multiply(const Matrix4& a, const Matrix4& b) {
    Matrix4 out{};
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r) {
            float sum = 0;
            for (int k = 0; k < 4; ++k) sum += a[k * 4 + r] * b[c * 4 + k];
            out[c * 4 + r] = sum;
        }
    return out;
}

void Translate(Matrix4& m, float x, float y, float z) {
    Matrix4 t = kIdentity;
    t[12] = x;
    t[13] = y;
    t[14] = z;
    m = Multiply(m, t);
}

void RotateX(Matrix4& m, float a) {
    const float c = std::cos(a), s = std::sin(a);
    Matrix4 r = kIdentity;
    r[5] = c;
    r[6] = s;
    r[9] = -s;
    r[10] = c;
    m = Multiply(m, r);
}

void RotateY(Matrix4& m, float a) {
    const float c = std::cos(a), s = std::sin(a);
    Matrix4 r = kIdentity;
    // A positive quarter turn takes the z axis to +x and the x axis to -z.
    r[0] = c;
    r[2] = -s;
    r[8] = s;
    r[10] = c;
    m = Multiply(m, r);
}

void RotateZ(Matrix4& m, float a) {
    const float c = std::cos(a), s = std::sin(a);
    Matrix4 r = kIdentity;
    r[0] = c;
    r[1] = s;
    r[4] = -s;
    r[5] = c;
    m = Multiply(m, r);
}

void Rotate(Matrix4& m, float rx, float ry, float rz) {
    // Gives m * X * Y * Z, so a point is turned about z first; reordering these lines changes the
    // result.
    if (rx != 0) RotateX(m, rx);
    if (ry != 0) RotateY(m, ry);
    if (rz != 0) RotateZ(m, rz);
}

}  // namespace town
