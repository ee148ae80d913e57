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

struct ObjectBlock
{
    mat4 modelView;
    vec4 materialAmbient;
    vec4 materialDiffuse;
    vec4 materialSpecular;
};

// One instanced draw covers many objects of one mesh and texture; the viewer
// reads the array's length from the linked program. 128 blocks fit the
// smallest uniform block size GL 3.3 allows.
layout(std140) uniform PerObjectBlock
{
    ObjectBlock objects[128];
};

out vec3 eyePosition;
out vec3 eyeNormal;
out vec2 texCoord;
flat out vec3 materialAmbient;
flat out vec3 materialDiffuse;
flat out vec3 materialSpecular;

void main()
{
    ObjectBlock object = objects[gl_InstanceID];
    vec4 position = object.modelView * vec4(inPosition, 1.0);
    eyePosition = position.xyz;
    // Model matrices only move and turn, so the upper 3 x 3 turns normals too.
    eyeNormal = mat3(object.modelView) * inNormal;
    texCoord = inTexCoord;
    materialAmbient = object.materialAmbient.rgb;
    materialDiffuse = object.materialDiffuse.rgb;
    materialSpecular = object.materialSpecular.rgb;
    gl_Position = projection * position;
}
