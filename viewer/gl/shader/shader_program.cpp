/*
 * Builds a GL program from a vertex and a fragment shader file and sets its uniforms by name,
 * writing each build step to one log stream shared by all programs. The two loads come first, then
 * Link, then SetUniform, because Link attaches the shader names the loads stored and uniform
 * locations exist only in a linked program. Loads and Link return 0 on success and 1 on failure.
 */
#include "shader/shader_program.h"

#include "blocks/uniform_blocks.h"
#include "files/file_text.h"

#include <algorithm>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

FILE* shaderLog = stdout;

// A failure is shown on the console as well when the log goes elsewhere.
__attribute__((format(printf, 1, 2))) void LogFailure(const char* format, ...) {
    va_list args;
    va_start(args, format);
    // The first print uses up args, so the console print needs its own copy, taken beforehand.
    va_list again;
    va_copy(again, args);
    std::vfprintf(shaderLog, format, args);
    if (shaderLog != stdout) std::vprintf(format, again);
    va_end(again);
    va_end(args);
}

constexpr const char* kRule = "********************************************************************************";
constexpr int kLogBytes = 1024;
// Shader texts are a few kilobytes; a larger file is not a shader.
constexpr std::uint64_t kMaxShaderBytes = 1 << 20;

// The spellings serve the log lines only; type is what GL gets.
struct ShaderKind {
    GLenum type;
    const char* upper;    // "VERTEX"
    const char* lower;    // "vertex"
    const char* capital;  // "Vertex"
};
constexpr ShaderKind kVertex{GL_VERTEX_SHADER, "VERTEX", "vertex", "Vertex"};
constexpr ShaderKind kFragment{GL_FRAGMENT_SHADER, "FRAGMENT", "fragment", "Fragment"};

// The shader name is stored before compiling, so a shader that fails to compile still counts as
// present in Link; GL then refuses the link and its program log says why.
int LoadShader(const ShaderKind& kind, const std::string& path, GLuint& shader) {
    std::fprintf(shaderLog, "\n%s\n", kRule);
    std::fprintf(shaderLog, "LOADING %s SHADER \"%s\"\n", kind.upper, path.c_str());
    // Only a regular file is opened: a FIFO named like a shader would block.
    const FileCheck check = CheckFile(path);
    if (check.kind != FileKind::Regular) {
        LogFailure("file %s can't be found\n", path.c_str());
        return 1;
    }
    // Clamped to fit %i: a 3 GiB file is logged as 2147483647 bytes, then refused below.
    std::fprintf(shaderLog, "file size: %i bytes\n", static_cast<int>(std::min<std::uint64_t>(check.size, INT32_MAX)));
    if (check.size > kMaxShaderBytes) {
        LogFailure("file %s is too large\n", path.c_str());
        return 1;
    }
    // The file may change or vanish after the check, so the read has its own limit and its own
    // failure.
    const std::optional<std::string> read = ReadWholeFile(path, kMaxShaderBytes);
    if (!read) {
        LogFailure("file %s can't be found\n", path.c_str());
        return 1;
    }
    // Printed and compiled up to its first zero byte, as a C string.
    const std::string text(read->c_str());
    std::fprintf(shaderLog, "%s shader text:\n\n%s\n", kind.lower, text.c_str());

    shader = glCreateShader(kind.type);
    if (shader == 0) {
        LogFailure("%s Shader can not be created\n", kind.capital);
        return 1;
    }
    std::fprintf(shaderLog, "\n%s shader glCreateShader (%4.4i)\t ... OK\n", kind.lower, static_cast<int>(shader));
    const GLchar* source = text.data();
    // A null length array makes GL read up to the terminating zero, which the string's data()
    // provides.
    glShaderSource(shader, 1, &source, nullptr);
    std::fprintf(shaderLog, "%s shader glShaderSource\t\t ... OK\n", kind.lower);
    glCompileShader(shader);
    std::fprintf(shaderLog, "%s shader glCompileShader\t\t ... OK\n", kind.lower);
    GLint status = 0;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &status);
    std::fprintf(shaderLog, "%s shader status ... %i\n\n", kind.lower, static_cast<int>(status));
    if (status != 0) return 0;
    char log[kLogBytes] = {};
    // GL cuts the message to the buffer, at most 1023 characters and the zero.
    glGetShaderInfoLog(shader, kLogBytes, nullptr, log);
    log[kLogBytes - 1] = '\0';
    LogFailure("%s shader error:\n%s\n", kind.lower, log);
    return 1;
}

// Ties a named uniform block to a numbered binding point, so that one buffer bound there serves
// every program that declares the block.
void BindBlock(GLuint program, const char* name, GLuint binding) {
    const GLuint index = glGetUniformBlockIndex(program, name);
    // A program without the block gets the invalid index; binding it would
    // only raise a GL error.
    if (index != GL_INVALID_INDEX) glUniformBlockBinding(program, index, binding);
}

}  // namespace

// Null goes back to stdout. The stream is not closed here and must stay open while shaders are
// loaded or linked.
void SetShaderLog(FILE* log) { shaderLog = log != nullptr ? log : stdout; }

int CShaderProgram::LoadVertexShader(const std::string& path) { return LoadShader(kVertex, path, vertexShader); }

int CShaderProgram::LoadFragmentShader(const std::string& path) { return LoadShader(kFragment, path, fragmentShader); }

int CShaderProgram::Link() {
    std::fprintf(shaderLog, "\n%s\n", kRule);
    std::fprintf(shaderLog, "LINKING VERTEX AND FRAGMENT SHADERS TOGETHER");
    program = glCreateProgram();
    if (vertexShader != 0) glAttachShader(program, vertexShader);
    if (fragmentShader != 0) glAttachShader(program, fragmentShader);
    // A driver may link a program that lacks a stage; without both shaders the
    // program is not the one asked for, so it stays unlinked (status 0).
    const bool complete = vertexShader != 0 && fragmentShader != 0;
    if (complete) glLinkProgram(program);
    // Must follow the link: linking assigns the block indices and resets their binding points to
    // 0.
    BindBlock(program, "PerSceneBlock", kPerSceneBinding);
    BindBlock(program, "PerObjectBlock", kPerObjectBinding);
    GLint status = 0;
    // A program that was never linked reports 0 here, so a missing shader takes the same failure
    // path as a link error.
    glGetProgramiv(program, GL_LINK_STATUS, &status);
    std::fprintf(shaderLog, "\n\nprogram status ... %i\n", static_cast<int>(status));
    if (status != 0) {
        std::fprintf(shaderLog, "%s\n", kRule);
        return 0;
    }
    char log[kLogBytes] = {};
    // GL has no link message when no link was tried, so the text is made here; with both shaders
    // missing it names the vertex one.
    if (complete)
        glGetProgramInfoLog(program, kLogBytes, nullptr, log);
    else
        std::snprintf(log, sizeof log, "the %s shader was not loaded", vertexShader == 0 ? "vertex" : "fragment");
    log[kLogBytes - 1] = '\0';
    LogFailure("program error:\n%s\n", log);
    return 1;
}

// Asks GL once per name and remembers the answer, -1 included, so an absent uniform costs only a
// lookup afterwards. Link does not empty the cache: a name asked for before it would keep its -1.
GLint CShaderProgram::Location(const std::string& name) {
    auto found = uniformLocations.find(name);
    if (found == uniformLocations.end())
        found = uniformLocations.emplace(name, program != 0 ? glGetUniformLocation(program, name.c_str()) : -1).first;
    return found->second;
}

void CShaderProgram::SetUniform(const std::string& name, int value) {
    const GLint location = Location(name);
    // A uniform the program lacks, or that the linker removed as unused, is skipped silently, so
    // callers may set it on any program.
    if (location < 0) return;
    // glUniform calls act on the program in use, so this one is made current, and it stays current
    // on return.
    glUseProgram(program);
    glUniform1i(location, value);
}

void CShaderProgram::SetUniform(const std::string& name, const Vec4& value) {
    const GLint location = Location(name);
    if (location < 0) return;
    glUseProgram(program);
    // Reads four floats starting at x, so Vec4 must keep its components adjacent and in order.
    glUniform4fv(location, 1, &value.x);
}

void CShaderProgram::SetUniform(const std::string& name, const Mat4& value) {
    const GLint location = Location(name);
    if (location < 0) return;
    glUseProgram(program);
    // GL_FALSE means no transposing: the sixteen floats are taken column by column.
    glUniformMatrix4fv(location, 1, GL_FALSE, value.Data());
}
