#include "camera/camera.h"

#include <cmath>

namespace {
// Angles in single precision; sine and cosine in double, narrowed back.
float Cos(float radians) { return static_cast<float>(std::cos(static_cast<double>(radians))); }
float Sin(float radians) { return static_cast<float>(std::sin(static_cast<double>(radians))); }
}  // namespace

void CCamera::SetProjection(float fovDegrees, float aspect, float nearPlane, float farPlane) {
    projection = Perspective(fovDegrees * kDegreesToRadians, aspect, nearPlane, farPlane);
}

Mat4 CCamera::UpdateView() {
    const float p = pitch * kDegreesToRadians;
    const float y = yaw * kDegreesToRadians;
    eye.x = target.x + distance * Cos(p) * Cos(y);
    eye.y = target.y + distance * Sin(p);
    eye.z = target.z + distance * Cos(p) * Sin(y);
    view = LookAt(eye, target, {0.0f, 1.0f, 0.0f});
    return view;
}

bool CCamera::operator==(CCamera& other) {
    if (!(projection == other.projection)) return false;
    const Mat4 mine = UpdateView();
    const Mat4 theirs = other.UpdateView();
    return mine == theirs;
}

void UpdateCamera(CCamera& camera, float dt, const CameraInput& input, CameraMotion& motion) {
    float s = 0.0f;
    if (input.left) s = 1.0f;
    if (input.right) s = -1.0f;
    s = s * dt * motion.speed;
    float v = 0.0f;
    if (input.up) v = 1.0f;
    if (input.down) v = -1.0f;
    v = v * dt * motion.speed;

    camera.UpdateView();
    // Pitch stays within [5, 85], so the horizontal direction is never zero.
    const Vec3 d{camera.target.x - camera.eye.x, 0.0f, camera.target.z - camera.eye.z};
    const Vec3 f = d * (1.0f / Length(d));
    const Vec3 r{-f.z, 0.0f, f.x};
    const Vec3 m = f * v - r * s;
    camera.eye = camera.eye + m;
    camera.target = camera.target + m;

    if (input.rightButton) {
        camera.yaw += static_cast<float>(input.cursorX - motion.lastX) * 0.5f;
        if (camera.yaw > 360.0f) camera.yaw -= 360.0f;
        if (camera.yaw < 0.0f) camera.yaw += 360.0f;
        camera.pitch += static_cast<float>(input.cursorY - motion.lastY) * 0.5f;
        if (camera.pitch > 85.0f)
            camera.pitch = 85.0f;
        else if (camera.pitch < 5.0f)
            camera.pitch = 5.0f;
    }
    motion.lastX = input.cursorX;
    motion.lastY = input.cursorY;
}

void ApplyWheel(CCamera& camera, int direction, const WheelZoom& zoom) {
    camera.distance = camera.distance + static_cast<float>(direction) * -zoom.step;
    if (camera.distance < zoom.minDistance) camera.distance = zoom.minDistance;
    if (camera.distance > zoom.maxDistance) camera.distance = zoom.maxDistance;
}
