#version 330 core
// Textured Phong shading with the scene light and the object's material,
// fading into the sky with distance.
in vec3 eyePosition;
in vec3 eyeNormal;
in vec2 texCoord;
flat in vec3 materialAmbient;
flat in vec3 materialDiffuse;
flat in vec3 materialSpecular;

layout(std140) uniform PerSceneBlock
{
    mat4 projection;
    vec4 lightAmbient;
    vec4 lightDiffuse;
    vec4 lightSpecular;
    vec4 lightDirection; // eye space, towards the light
};

uniform sampler2D tex;
// Distance fog: objects fade into the sky behind them before the far plane
// would cut them. eyeToWorld turns eye-space directions into the sky's;
// fog.x and fog.y are where the fading starts and where it is complete.
uniform samplerCube sky;
uniform mat4 eyeToWorld;
uniform vec4 fog;

out vec4 fragColor;

void main()
{
    vec3 n = normalize(eyeNormal);
    vec3 l = normalize(lightDirection.xyz);
    vec3 v = normalize(-eyePosition);
    float diffuse = max(dot(n, l), 0.0);
    float specular = 0.0;
    if (diffuse > 0.0) {
        // The shininess of 24 as (x^8)^3: three squarings and two products,
        // where pow costs a logarithm and an exponential on every fragment.
        float x = max(dot(reflect(-l, n), v), 0.0);
        float x2 = x * x;
        float x4 = x2 * x2;
        float x8 = x4 * x4;
        specular = x8 * x8 * x8;
    }
    vec4 texel = texture(tex, texCoord);
    vec3 lit = texel.rgb * (lightAmbient.rgb * materialAmbient + lightDiffuse.rgb * materialDiffuse * diffuse)
             + lightSpecular.rgb * materialSpecular * specular;
    float distance = length(eyePosition);
    // Squared, so that the haze stays light over most of its range and the
    // ground near the horizon, seen edge-on, still fades over many rows.
    float haze = fog.y > fog.x ? smoothstep(fog.x, fog.y, distance) : 0.0;
    haze *= haze;
    vec3 colour = min(lit, vec3(1.0));
    // Most of the town is nearer than the fog: no sky fetch for it.
    if (haze > 0.0)
        colour = mix(colour, texture(sky, mat3(eyeToWorld) * eyePosition).rgb, haze);
    fragColor = vec4(colour, texel.a);
}
