#version 330 core
// The sky colour in the direction of the box position.
in vec3 direction;

uniform samplerCube tex;

out vec4 fragColor;

void main()
{
    fragColor = texture(tex, direction);
}
