#pragma once
// What vexo_06 does differently in numbers.
#include "camera/camera.h"
#include "light/light.h"

// vexo_06 sees less far, moves slower and zooms in finer steps over a longer range.
inline constexpr float kFarPlane06 = 100.0f;
inline constexpr float kMoveSpeed06 = 6.66f;
inline constexpr WheelZoom kWheelZoom06{0.3f, 3.0f, 400.0f};
inline constexpr CLight kLight06{
    {0.5f, 1.0f, 0.3f, 0.0f}, {0.6f, 0.6f, 0.6f, 1.0f}, {0.8f, 0.8f, 0.8f, 1.0f}, {0.3f, 0.3f, 0.3f, 1.0f}};
// vexo_06 greets with this counter value; every other message carries 0.
inline constexpr unsigned short kGreetingCounter06 = 15;
