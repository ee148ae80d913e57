/*
 * Derives the orbit camera's eye and view from target, distance, yaw and pitch, and applies keys,
 * mouse and wheel to that state. Input changes only take full effect at the next UpdateView, which
 * overwrites eye and view.
 */
#include "camera/camera.h"

#include <cmath>

namespace {
// Angles in single precision; sine and cosine in double, narrowed back.
float Cos(float radians) { return static_cast<float>(std::cos(static_cast<double>(radians))); }
float Sin(float radians) { return static_cast<float>(std::sin(static_cast<double>(radians))); }
}  // namespace

// Also keeps the two values GroundLift needs; assigning projection directly would leave them
// stale.
void CCamera::SetProjection(float fovDegrees, float aspect, float near, float farPlane) {
    projection = Perspective(fovDegrees * kDegreesToRadians, aspect, near, farPlane);
    nearPlane = near;
    halfFovTan = static_cast<float>(std::tan(static_cast<double>(fovDegrees * kDegreesToRadians) / 2.0));
}

// For a level view with eyeY 0.5, nearPlane 1 and halfFovTan 0.5 the lower edge is at 0, so the
// lift is 0.2.
float GroundLift(float eyeY, float pitchRadians, float nearPlane, float halfFovTan) {
    // The near plane's lower edge lies nearPlane ahead of the eye and
    // nearPlane * halfFovTan below the line of sight.
    const float lowest = eyeY - nearPlane * (Sin(pitchRadians) + halfFovTan * Cos(pitchRadians));
    return lowest < kNearPlaneGroundClearance ? kNearPlaneGroundClearance - lowest : 0.0f;
}

Mat4 CCamera::UpdateView() {
    const float p = pitch * kDegreesToRadians;
    const float y = yaw * kDegreesToRadians;
    const float arm = DrawnDistance();
    eye.x = target.x + arm * Cos(p) * Cos(y);
    eye.y = target.y + arm * Sin(p);
    eye.z = target.z + arm * Cos(p) * Sin(y);
    const float lift = GroundLift(eye.y, p, nearPlane, halfFovTan);
    eye.y += lift;
    view = LookAt(eye, {target.x, target.y + lift, target.z}, {0.0f, 1.0f, 0.0f});
    return view;
}

// Differing projections return early, before either view is refreshed.
bool CCamera::operator==(CCamera& other) {
    if (!(projection == other.projection)) return false;
    const Mat4 mine = UpdateView();
    const Mat4 theirs = other.UpdateView();
    return mine == theirs;
}

// When opposite keys are held, right wins over left and down over up.
void UpdateCamera(CCamera& camera, float dt, const CameraInput& input, CameraMotion& motion) {
    float s = 0.0f;
    if (input.left) s = 1.0f;
    if (input.right) s = -1.0f;
    s = s * dt * motion.speed;
    float v = 0.0f;
    if (input.up) v = 1.0f;
    if (input.down) v = -1.0f;
    v = v * dt * motion.speed;

    // The eye may be older than the orbit state, and the walking direction is taken from it.
    camera.UpdateView();
    // Pitch stays within [5, 85], so the horizontal direction is never zero.
    const Vec3 d{camera.target.x - camera.eye.x, 0.0f, camera.target.z - camera.eye.z};
    const Vec3 f = d * (1.0f / Length(d));
    const Vec3 r{-f.z, 0.0f, f.x};
    const Vec3 m = f * v - r * s;
    camera.eye = camera.eye + m;
    camera.target = camera.target + m;

    if (input.rightButton) {
        // Half a degree per pixel: from 359, ten pixels give 364, which wraps to 4.
        camera.yaw += static_cast<float>(input.cursorX - motion.lastX) * 0.5f;
        if (camera.yaw > 360.0f) camera.yaw -= 360.0f;
        if (camera.yaw < 0.0f) camera.yaw += 360.0f;
        camera.pitch += static_cast<float>(input.cursorY - motion.lastY) * 0.5f;
        if (camera.pitch > 85.0f)
            camera.pitch = 85.0f;
        else if (camera.pitch < 5.0f)
            camera.pitch = 5.0f;
    }
    // Stored even while the button is up, so a new drag starts without a jump.
    motion.lastX = input.cursorX;
    motion.lastY = input.cursorY;
}

void ApplyWheel(CCamera& camera, int direction, const WheelZoom& zoom) {
    camera.distance = camera.distance + static_cast<float>(direction) * -zoom.step;
    if (camera.distance < zoom.minDistance) camera.distance = zoom.minDistance;
    if (camera.distance > zoom.maxDistance) camera.distance = zoom.maxDistance;
}
