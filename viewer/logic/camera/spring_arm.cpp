/*
 * Finds where the line from target to eye crosses turned boxes, picks a clear length from those
 * spans and moves the arm towards it over time.
 */
#include "camera/spring_arm.h"

#include <algorithm>
#include <cmath>

float ArmEntry(const Mat4& model, const Vec3& half, float margin, const Vec3& from, const Vec3& dir, float length) {
    const auto span = ArmSpanThrough(model, half, margin, from, dir);
    return span && span->enter <= length ? span->enter : -1.0f;
}

float ClearLengthAmong(const std::vector<ArmSpan>& spans, float distance) {
    float clear = distance;
    if (distance <= kStreetArmReach) {
        for (const ArmSpan& s : spans) clear = std::min(clear, s.enter);
        return clear;
    }
    // Out of the box that holds the eye, and out of any the new place falls into.
    for (bool moved = true; moved;) {
        // Repeats because a move can land in a box already passed over: at distance 100, spans 60
        // to 90 and 85 to 110 give 85, then 60.
        moved = false;
        for (const ArmSpan& s : spans)
            if (s.enter < clear && clear < s.leave) {
                clear = s.enter;
                moved = true;
            }
    }
    return clear;
}

std::optional<ArmSpan> ArmSpanThrough(const Mat4& model, const Vec3& half, float margin, const Vec3& from,
                                      const Vec3& dir) {
    // Into the box's own frame: the transpose of its turn undoes it.
    const Vec3 axes[3] = {{model.m[0][0], model.m[0][1], model.m[0][2]},
                          {model.m[1][0], model.m[1][1], model.m[1][2]},
                          {model.m[2][0], model.m[2][1], model.m[2][2]}};
    const Vec3 offset = from - Vec3{model.m[3][0], model.m[3][1], model.m[3][2]};
    const float halves[3] = {half.x + margin, half.y + margin, half.z + margin};
    float enter = -INFINITY, leave = INFINITY;
    bool inside = true;
    for (int i = 0; i < 3; ++i) {
        const float p = Dot(axes[i], offset), d = Dot(axes[i], dir);
        inside = inside && std::fabs(p) <= halves[i];
        // The line runs parallel to this pair of faces: outside them it can never hit, between
        // them they set no limit.
        if (std::fabs(d) < 1e-9f) {
            if (std::fabs(p) > halves[i]) return std::nullopt;
            continue;
        }
        float t0 = (-halves[i] - p) / d, t1 = (halves[i] - p) / d;
        if (t0 > t1) std::swap(t0, t1);
        enter = std::max(enter, t0);
        leave = std::min(leave, t1);
    }
    // A negative enter means the box lies behind the start; an infinite one means dir had no
    // usable component.
    if (inside || enter > leave || enter < 0.0f || !std::isfinite(enter)) return std::nullopt;
    return ArmSpan{enter, leave};
}

float SpringArm::Step(float clear, float distance, float dt) {
    const float wanted = std::max(0.0f, std::min(clear, distance));
    // Compared with the previous distance, so zooming out with a full-length arm is not taken for
    // a shortened one.
    const bool wasShortened = length >= 0.0f && length < lastDistance;
    lastDistance = distance;
    if (!wasShortened || wanted <= length) {
        length = wanted;
        return length;
    }
    // The gap shrinks exponentially: from 4 towards 10 at rate 4, a dt of 0.25 gives about 7.8.
    length = wanted - (wanted - length) * std::exp(-returnRate * std::max(dt, 0.0f));
    // Close enough to be the same picture: done, so the arm is no longer shortened.
    if (wanted - length < 1e-3f) length = wanted;
    return length;
}
