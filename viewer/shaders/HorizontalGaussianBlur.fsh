#version 330 core
// One half of a separable Gaussian blur (9 taps, sigma about 2 pixels), along
// the horizontal axis; taps beyond the edge repeat the edge pixels.
in vec2 texCoord;

uniform sampler2D tex;

out vec4 fragColor;

const float kWeights[5] = float[](0.2270270270, 0.1945945946, 0.1216216216, 0.0540540541, 0.0162162162);

void main()
{
    vec2 step = vec2(1.0, 0.0) / vec2(textureSize(tex, 0));
    vec3 sum = texture(tex, texCoord).rgb * kWeights[0];
    for (int i = 1; i < 5; ++i) {
        sum += texture(tex, texCoord + step * float(i)).rgb * kWeights[i];
        sum += texture(tex, texCoord - step * float(i)).rgb * kWeights[i];
    }
    fragColor = vec4(sum, 1.0);
}
