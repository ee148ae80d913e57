#version 330 core
// Object boxes as lines, placed like the objects themselves, many objects to a draw.
layout(location = 0) in vec3 inPosition;

layout(std140) uniform PerSceneBlock
{
    mat4 projection;
    vec4 lightAmbient;
    vec4 lightDiffuse;
    vec4 lightSpecular;
    vec4 lightDirection; // eye space, towards the light
};

struct ObjectBlock
{
    mat4 modelView;
    vec4 materialAmbient;
    vec4 materialDiffuse;
    vec4 materialSpecular;
};

layout(std140) uniform PerObjectBlock
{
    ObjectBlock objects[128];
};

flat out vec3 materialDiffuse;

void main()
{
    materialDiffuse = objects[gl_InstanceID].materialDiffuse.rgb;
    gl_Position = projection * (objects[gl_InstanceID].modelView * vec4(inPosition, 1.0));
}
