#pragma once
// 4 x 4 single-precision matrices, column-major as OpenGL takes them: m[c][r] is
// column c, row r, and the translation sits in column 3.
#include <array>

struct Vec3 {
    float x = 0, y = 0, z = 0;
    bool operator==(const Vec3&) const = default;
};

struct alignas(16) Vec4 {
    float x = 0, y = 0, z = 0, w = 0;
    bool operator==(const Vec4&) const = default;
};

struct alignas(16) Mat4 {
    float m[4][4] = {};

    static Mat4 Identity();
    static Mat4 Translation(const Vec3& t);
    const float* Data() const { return &m[0][0]; }
    bool operator==(const Mat4& other) const;
};
static_assert(sizeof(Mat4) == 64);
static_assert(sizeof(Vec4) == 16);

Mat4 operator*(const Mat4& a, const Mat4& b);
Vec4 operator*(const Mat4& a, const Vec4& v);

Vec3 operator+(const Vec3& a, const Vec3& b);
Vec3 operator-(const Vec3& a, const Vec3& b);
Vec3 operator*(const Vec3& a, float s);
float Dot(const Vec3& a, const Vec3& b);
Vec3 Cross(const Vec3& a, const Vec3& b);
float Length(const Vec3& a);
Vec3 Normalise(const Vec3& a);

// Right-handed perspective; clip depth runs from -1 at the near plane to +1 at the far one.
Mat4 Perspective(float fovRadians, float aspect, float nearPlane, float farPlane);
Mat4 LookAt(const Vec3& eye, const Vec3& centre, const Vec3& up);
