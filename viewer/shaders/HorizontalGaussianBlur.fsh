#version 330 core
// One half of a separable Gaussian blur (9 taps, sigma about 2 pixels), along
// the horizontal axis; taps beyond the edge repeat the edge pixels. Each pair
// of taps beside the centre is one linear fetch between them, weighted by
// their sum: 5 fetches for the 9 taps.
in vec2 texCoord;

uniform sampler2D tex;
// xy: one pixel of the sharp picture along the axis, in texture coordinates.
// The blur may be drawn at half the sharp picture's size, so the taps keep
// their spread in the picture's pixels, not in the texture's.
uniform vec4 tapStep;

out vec4 fragColor;

// Taps 0 to 4 weigh 0.2270, 0.1946, 0.1216, 0.0541, 0.0162; taps 1 and 2 meet
// at 1 + 0.1216 / 0.3162, taps 3 and 4 at 3 + 0.0162 / 0.0703.
const float kCentre = 0.2270270270;
const vec2 kOffsets = vec2(1.3846153846, 3.2307692308);
const vec2 kWeights = vec2(0.3162162162, 0.0702702703);

void main()
{
    vec2 step = tapStep.xy;
    vec3 sum = texture(tex, texCoord).rgb * kCentre;
    for (int i = 0; i < 2; ++i) {
        sum += texture(tex, texCoord + step * kOffsets[i]).rgb * kWeights[i];
        sum += texture(tex, texCoord - step * kOffsets[i]).rgb * kWeights[i];
    }
    fragColor = vec4(sum, 1.0);
}
