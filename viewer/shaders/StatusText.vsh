#version 330 core
// The status line: window pixels into clip space, atlas coordinates passed on.
layout(location = 0) in vec4 inVertex; // x, y in pixels from the bottom left; u, v

uniform vec4 viewport; // width, height in pixels

out vec2 atlasCoord;

void main()
{
    atlasCoord = inVertex.zw;
    gl_Position = vec4(inVertex.xy / viewport.xy * 2.0 - 1.0, 0.0, 1.0);
}
