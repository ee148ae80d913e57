#version 330 core
// The image as it is.
in vec2 texCoord;

uniform sampler2D tex;

out vec4 fragColor;

void main()
{
    fragColor = vec4(texture(tex, texCoord).rgb, 1.0);
}
