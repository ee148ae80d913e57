#version 330 core
// Town objects: positions and normals into eye space for per-pixel Phong lighting.
layout(location = 0) in vec3 inPosition;
layout(location = 1) in vec3 inNormal;
layout(location = 2) in vec2 inTexCoord;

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

out vec3 eyePosition;
out vec3 eyeNormal;
out vec2 texCoord;

void main()
{
    vec4 position = modelView * vec4(inPosition, 1.0);
    eyePosition = position.xyz;
    // Model matrices only move and turn, so the upper 3 x 3 turns normals too.
    eyeNormal = mat3(modelView) * inNormal;
    texCoord = inTexCoord;
    gl_Position = projection * position;
}
