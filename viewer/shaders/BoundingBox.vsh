#version 330 core
// Object boxes as lines, placed like the objects themselves.
layout(location = 0) in vec3 inPosition;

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

void main()
{
    gl_Position = projection * (modelView * vec4(inPosition, 1.0));
}
