#version 330 core
// A box drawn in its object's diffuse colour.
flat in vec3 materialDiffuse;

out vec4 fragColor;

void main()
{
    fragColor = vec4(materialDiffuse, 1.0);
}
