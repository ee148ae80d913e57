#pragma once
// The orbit camera: an eye circling a target at a distance, a yaw and a pitch.
#include "angles.h"
#include "math/matrix.h"

class CCamera {
public:
    float distance = 30.0f;
    float yaw = 111.0f;   // degrees, kept in [0, 360]
    float pitch = 21.0f;  // degrees, kept in [5, 85]
    Vec3 eye;
    Vec3 target;
    Mat4 projection = Mat4::Identity();
    Mat4 view = Mat4::Identity();
    // The arm the eye is drawn at when something stands between target and
    // eye (below 0: none, the eye sits at `distance`). The spring arm sets it.
    float armLength = -1.0f;
    // Of the last SetProjection: how far the near plane reaches below the eye.
    float nearPlane = 0.0f;
    float halfFovTan = 0.0f;

    CCamera() { UpdateView(); }

    void SetProjection(float fovDegrees, float aspect, float nearPlane, float farPlane);
    // Recomputes eye and view from the orbit state and returns the view. Where
    // the near plane would cut the ground, eye and look point rise together,
    // so the direction of view stays that of the orbit.
    Mat4 UpdateView();
    // The distance the eye is drawn at: `distance`, or the shorter arm.
    float DrawnDistance() const { return armLength >= 0.0f && armLength < distance ? armLength : distance; }
    Mat4 GetProjection() const { return projection; }

    // Equal projections and equal freshly computed views; recomputes both views.
    bool operator==(CCamera& other);
};

// What the idle step reads of the keyboard and the mouse, sampled once per step.
struct CameraInput {
    bool left = false, right = false, up = false, down = false;
    bool rightButton = false;
    int cursorX = 0, cursorY = 0;  // screen pixels
};

// The per-step movement of the user's camera; keeps the last cursor position.
struct CameraMotion {
    float speed = 33.3f;  // ground units per second for the arrow keys
    int lastX = 0, lastY = 0;
};

// The lowest the near plane may reach: the ground slabs' top and a little more.
inline constexpr float kNearPlaneGroundClearance = 0.2f;

// How far eye and look point must rise so that the near plane of an eye at
// eyeY looking down by pitchRadians stays above the ground.
float GroundLift(float eyeY, float pitchRadians, float nearPlane, float halfFovTan);

void UpdateCamera(CCamera& camera, float dt, const CameraInput& input, CameraMotion& motion);

// The wheel: each step of direction d (+1 forward) moves the eye d * step nearer.
struct WheelZoom {
    float step = 1.5f;
    float minDistance = 3.0f;
    float maxDistance = 200.0f;
};

void ApplyWheel(CCamera& camera, int direction, const WheelZoom& zoom);
