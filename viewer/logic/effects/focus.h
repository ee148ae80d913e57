#pragma once
// Where depth of field focuses: on what the user looks at, eased over frames.

// The nearer of what lies under the screen's centre and the camera's target:
// at street level the centre may look past the target at the buildings, from
// above it may look at a roof in front of it.
inline float WantedFocus(float centreHit, float targetDistance) {
    return centreHit < targetDistance ? centreHit : targetDistance;
}

// How much of the blur behind the focus to keep: none when looking along
// the street (pitch 10 degrees or less), where everything beyond the focus is
// what the user looks at, all of it from 30 degrees up, smoothly between.
float FarBlurWeight(float pitchDegrees);

// Eases the focus distance towards the wanted one, so that a glance past an
// edge does not make the picture jump between sharp and blurred.
struct FocusBlend {
    float rate = 6.0f;      // per second
    float current = -1.0f;  // below 0 before the first step
    float Step(float wanted, float dt);
};
