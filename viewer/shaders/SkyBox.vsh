#version 330 core
// The sky cube, centred on the eye and pushed onto the far plane.
layout(location = 0) in vec3 inPosition;

uniform mat4 uProjectionMatrix;
uniform mat4 uModelViewMatrix;

out vec3 direction;

void main()
{
    direction = inPosition;
    // Only the view's rotation: the eye stays at the centre of the box.
    vec4 position = uProjectionMatrix * vec4(mat3(uModelViewMatrix) * inPosition, 1.0);
    // z = w puts every sky pixel at depth 1.0.
    gl_Position = position.xyww;
}
