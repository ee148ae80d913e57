#version 330 core
// Depth of field focused where the user looks: sharp in a band around the focus,
// blurred by a lens's circle of confusion beyond the band, gently behind the
// focus and more quickly in front of it.
in vec2 texCoord;

uniform sampler2D tex0; // scene depth, where the scene was drawn with one sample
// With several samples the depth is read from the first sample of the scene's
// own depth, so that the resolve need not copy it.
uniform sampler2DMS depthSamples;
uniform int depthFromSamples;
uniform sampler2D tex1; // sharp colour
uniform sampler2D tex2; // blurred colour
// x: the focus distance; where it is not set (0), the depth at the centre of
// the screen stands in for it. y: how much of the blur behind the focus is
// left out (all of it at street level, where the user looks past the focus).
uniform vec4 focus;

out vec4 fragColor;

// The camera's near and far planes.
const float kNear = 1.0;
const float kFar = 400.0;
// The circle of confusion |d - f| / d below which a pixel stays sharp (from
// 0.77 to 1.43 times the focus distance), where the blur is full, and how much
// of the blurred image full blur takes.
const float kSharpUpTo = 0.3;
const float kFullAt = 1.0;
const float kMostBlur = 0.7;

float EyeDistance(float depth)
{
    float ndc = depth * 2.0 - 1.0;
    return 2.0 * kNear * kFar / (kFar + kNear - ndc * (kFar - kNear));
}

float Depth(ivec2 pixel)
{
    if (depthFromSamples != 0)
        return texelFetch(depthSamples, pixel, 0).r;
    return texelFetch(tex0, pixel, 0).r;
}

void main()
{
    // Depth and sharp colour have the target's size: each pixel reads its own
    // texel, with no filtering to pay for.
    ivec2 pixel = ivec2(gl_FragCoord.xy);
    // A branch, not a choice of two values: the centre's depth is fetched
    // only when the focus is not given.
    float f = focus.x;
    if (f <= 0.0)
        f = EyeDistance(Depth(textureSize(tex1, 0) / 2));
    float d = EyeDistance(Depth(pixel));
    float confusion = abs(d - f) / max(d, kNear);
    float blur = kMostBlur * smoothstep(kSharpUpTo, kFullAt, confusion);
    if (d > f)
        blur *= 1.0 - focus.y;
    vec3 colour = texelFetch(tex1, pixel, 0).rgb;
    // Pixels in the sharp band take nothing of the blurred image: no fetch for them.
    if (blur > 0.0)
        colour = mix(colour, texture(tex2, texCoord).rgb, blur);
    fragColor = vec4(colour, 1.0);
}
