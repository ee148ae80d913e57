#version 330 core
// The image in grey, by its luminance.
in vec2 texCoord;

uniform sampler2D tex;

out vec4 fragColor;

void main()
{
    float grey = dot(texture(tex, texCoord).rgb, vec3(0.299, 0.587, 0.114));
    fragColor = vec4(vec3(grey), 1.0);
}
