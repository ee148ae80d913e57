#version 330 core
// A box drawn in its object's diffuse colour.
layout(std140) uniform PerSceneBlock
{
    mat4 projection;
    vec4 lightAmbient;
    vec4 lightDiffuse;
    vec4 lightSpecular;
    vec4 lightDirection; // eye space, towards the light
};

layout(std140) uniform PerObjectBlock
{
    mat4 modelView;
    vec4 materialAmbient;
    vec4 materialDiffuse;
    vec4 materialSpecular;
};

out vec4 fragColor;

void main()
{
    fragColor = vec4(materialDiffuse.rgb, 1.0);
}
