#version 330 core
// White glyphs by the atlas's coverage over a translucent dark band (u < 0).
in vec2 atlasCoord;

uniform sampler2D glyphs;

out vec4 fragColor;

void main()
{
    if (atlasCoord.x < 0.0)
        fragColor = vec4(0.05, 0.06, 0.08, 0.62);
    else
        fragColor = vec4(1.0, 1.0, 1.0, texture(glyphs, atlasCoord).r);
}
