#version 330 core
// Depth of field: sharp where the depth matches the depth at the centre of the
// screen (where the camera's target is), blurred the farther it lies from it.
in vec2 texCoord;

uniform sampler2D tex0; // scene depth
uniform sampler2D tex1; // sharp colour
uniform sampler2D tex2; // blurred colour

out vec4 fragColor;

// The camera's near and far planes.
const float kNear = 1.0;
const float kFar = 400.0;

float EyeDistance(float depth)
{
    float ndc = depth * 2.0 - 1.0;
    return 2.0 * kNear * kFar / (kFar + kNear - ndc * (kFar - kNear));
}

void main()
{
    float focus = EyeDistance(texture(tex0, vec2(0.5, 0.5)).r);
    float distance = EyeDistance(texture(tex0, texCoord).r);
    // The sharp band widens with the focus distance.
    float blur = clamp(abs(distance - focus) / (0.75 * focus + 10.0), 0.0, 1.0);
    vec3 sharp = texture(tex1, texCoord).rgb;
    vec3 blurred = texture(tex2, texCoord).rgb;
    fragColor = vec4(mix(sharp, blurred, blur), 1.0);
}
