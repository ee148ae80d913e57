#pragma once
// A camera arm that gives way: the eye is drawn in front of whatever stands
// between the target and the eye, and eases back out once the way is clear.
#include "math/matrix.h"

#include <optional>
#include <vector>

// Where the segment from `from` along the unit direction `dir` (for up to
// `length`) first enters the box of half sizes `half` around the origin of
// the rigid `model` matrix, grown by `margin` on every side: the distance
// from `from`, or a negative value when it does not enter it within length.
// A box that already holds `from` does not count: the arm cannot help there.
float ArmEntry(const Mat4& model, const Vec3& half, float margin, const Vec3& from, const Vec3& dir, float length);

// Where the line enters and leaves such a box (distances from `from`, enter
// >= 0); nothing when it misses it or starts inside it.
struct ArmSpan {
    float enter, leave;
};
std::optional<ArmSpan> ArmSpanThrough(const Mat4& model, const Vec3& half, float margin, const Vec3& from,
                                      const Vec3& dir);

// Up to this set distance the arm gives way to every building between the
// target and the eye (street level). Beyond it, where the user looks over the
// town, only to the one the eye would stand in: the eye steps out of it
// towards the target, and buildings farther in front may hide the target.
inline constexpr float kStreetArmReach = 50.0f;

// The clear length of an arm of the set distance, given the spans of the
// buildings it crosses (in any order).
float ClearLengthAmong(const std::vector<ArmSpan>& spans, float distance);

struct SpringArm {
    // Per second: how quickly a freed arm closes the gap to the wanted length.
    float returnRate = 4.0f;
    float length = -1.0f;  // below 0 before the first step

    // The length for this step, given the clear length along the arm and the
    // set distance. The arm shortens at once (the eye never enters a box) and
    // lengthens smoothly only after it was shortened; a change of the set
    // distance alone takes effect at once.
    float Step(float clear, float distance, float dt);

private:
    float lastDistance = -1.0f;
};
