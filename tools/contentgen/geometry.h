/*
 * Gives the generator plain vector arithmetic in doubles, with vectors passed and returned by
 * value, and the size of a field cell in world units.
 */
#pragma once
#include <cmath>

namespace contentgen {

struct Vec2 {
    double x = 0, y = 0;
};

struct Vec3 {
    double x = 0, y = 0, z = 0;
};

inline Vec3 operator+(Vec3 a, Vec3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
inline Vec3 operator-(Vec3 a, Vec3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
inline Vec3 operator*(Vec3 a, double s) { return {a.x * s, a.y * s, a.z * s}; }
inline double Dot(Vec3 a, Vec3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline Vec3 Cross(Vec3 a, Vec3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
inline double Length(Vec3 a) { return std::sqrt(Dot(a, a)); }
// A zero vector comes back unchanged, which avoids dividing by a zero length.
inline Vec3 Normalize(Vec3 a) {
    double l = Length(a);
    return l > 0 ? a * (1.0 / l) : a;
}

constexpr double kPi = 3.14159265358979323846;
// One field cell of the town, in world units.
constexpr double kCell = 10.4986;
// Half of kCell (10.4986 / 2 = 5.2493), so the two must change together.
constexpr double kHalfCell = 5.2493;

}  // namespace contentgen
