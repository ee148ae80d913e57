#version 330 core
// A full-screen pass: the quad arrives in normalised device coordinates and
// its texture coordinate follows from the position.
layout(location = 0) in vec2 inPosition;

out vec2 texCoord;

void main()
{
    texCoord = inPosition * 0.5 + 0.5;
    gl_Position = vec4(inPosition, 0.0, 1.0);
}
