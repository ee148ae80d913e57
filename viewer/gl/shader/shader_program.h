#pragma once
// A GLSL program built from a vertex and a fragment shader file, with the
// log of every step and a cache of uniform locations.
#include "math/matrix.h"

#include <GL/glew.h>
#include <cstdio>
#include <map>
#include <string>

class CShaderProgram {
public:
    GLuint vertexShader = 0;
    GLuint fragmentShader = 0;
    GLuint program = 0;
    std::map<std::string, GLint> uniformLocations;  // -1 for names the program lacks

    // 0 on success, 1 on failure; each prints its log.
    int LoadVertexShader(const std::string& path);
    int LoadFragmentShader(const std::string& path);
    // Also binds the blocks "PerSceneBlock" to point 0 and "PerObjectBlock" to 1.
    int Link();

    // Each leaves the program current when the uniform exists; a name the
    // program lacks is asked for once and skipped from then on.
    void SetUniform(const std::string& name, int value);
    void SetUniform(const std::string& name, const Vec4& value);
    void SetUniform(const std::string& name, const Mat4& value);

private:
    GLint Location(const std::string& name);
};

// Where the shader texts and the steps' log go (the console unless set);
// failures are shown on the console too.
void SetShaderLog(FILE* log);
