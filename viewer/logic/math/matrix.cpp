/*
 * Builds and multiplies the matrices that place objects, aim the camera and project the view, with
 * the vector arithmetic they need. Vectors are columns multiplied from the right, so in a product
 * the right-hand matrix acts first. LookAt yields a view space that looks along -z, which is what
 * Perspective expects as input.
 */
#include "math/matrix.h"

#include <cmath>

Mat4 Mat4::Identity() {
    Mat4 r;
    for (int i = 0; i < 4; ++i) r.m[i][i] = 1.0f;
    return r;
}

Mat4 Mat4::Translation(const Vec3& t) {
    Mat4 r = Identity();
    r.m[3][0] = t.x;
    r.m[3][1] = t.y;
    r.m[3][2] = t.z;
    return r;
}

// Exact comparison without a tolerance: 0 equals -0, and a matrix holding a NaN differs even from
// itself.
bool Mat4::operator==(const Mat4& other) const {
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r)
            if (m[c][r] != other.m[c][r]) return false;
    return true;
}

Mat4 operator*(const Mat4& a, const Mat4& b) {
    Mat4 r;
    for (int c = 0; c < 4; ++c)
        for (int row = 0; row < 4; ++row) {
            float sum = 0.0f;
            // Row of a times column of b, with the column index first in both.
            for (int k = 0; k < 4; ++k) sum += a.m[k][row] * b.m[c][k];
            r.m[c][row] = sum;
        }
    return r;
}

Vec4 operator*(const Mat4& a, const Vec4& v) {
    const float in[4] = {v.x, v.y, v.z, v.w};
    float out[4];
    for (int row = 0; row < 4; ++row) {
        float sum = 0.0f;
        for (int k = 0; k < 4; ++k) sum += a.m[k][row] * in[k];
        out[row] = sum;
    }
    return {out[0], out[1], out[2], out[3]};
}

Vec3 operator+(const Vec3& a, const Vec3& b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
Vec3 operator-(const Vec3& a, const Vec3& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
Vec3 operator*(const Vec3& a, float s) { return {a.x * s, a.y * s, a.z * s}; }
float Dot(const Vec3& a, const Vec3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

Vec3 Cross(const Vec3& a, const Vec3& b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

float Length(const Vec3& a) { return std::sqrt(Dot(a, a)); }

Vec3 Normalise(const Vec3& a) {
    const float length = Length(a);
    // A zero vector comes back unchanged instead of being divided by zero.
    return length > 0.0f ? a * (1.0f / length) : a;
}

// The planes must differ and aspect must not be 0, as both end up in divisors. fovRadians is the
// full vertical angle.
Mat4 Perspective(float fovRadians, float aspect, float nearPlane, float farPlane) {
    const float t = std::tan(fovRadians / 2.0f);
    Mat4 r;
    r.m[0][0] = 1.0f / (aspect * t);
    r.m[1][1] = 1.0f / t;
    // With near 1 and far 3 this is -2 and m[3][2] is -3. A point at z = -1 gets clip z -1 and w
    // 1, depth -1; one at z = -3 gets 3 and 3, depth +1.
    r.m[2][2] = -(farPlane + nearPlane) / (farPlane - nearPlane);
    // Makes clip w equal to -z, the distance in front of the camera, so the later division by w
    // shrinks far things.
    r.m[2][3] = -1.0f;
    r.m[3][2] = -(2.0f * farPlane * nearPlane) / (farPlane - nearPlane);
    return r;
}

Mat4 LookAt(const Vec3& eye, const Vec3& centre, const Vec3& up) {
    const Vec3 f = Normalise(centre - eye);
    // up need not be perpendicular to the view, but must not be parallel to it, or the cross
    // product vanishes.
    const Vec3 s = Normalise(Cross(f, up));
    // s and f are perpendicular unit vectors, so u needs no normalising.
    const Vec3 u = Cross(s, f);
    Mat4 r = Mat4::Identity();
    r.m[0][0] = s.x;
    r.m[0][1] = u.x;
    r.m[0][2] = -f.x;
    r.m[1][0] = s.y;
    r.m[1][1] = u.y;
    r.m[1][2] = -f.y;
    r.m[2][0] = s.z;
    r.m[2][1] = u.z;
    r.m[2][2] = -f.z;
    // The translation is the eye expressed in the camera's axes and negated, so that the eye
    // itself lands at the origin.
    r.m[3][0] = -Dot(s, eye);
    r.m[3][1] = -Dot(u, eye);
    r.m[3][2] = Dot(f, eye);
    return r;
}
