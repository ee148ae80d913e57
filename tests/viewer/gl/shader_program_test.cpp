/*
 * Builds shader programs from files and checks return codes, GL object names and the exact text
 * printed to standard output. Each test works in a temporary folder with a SHADERS directory,
 * filled either with copies of the viewer's shaders or with one purpose-made file. Loading and
 * linking run inside an output capture, and the expected log is put together afterwards because it
 * contains names GL has only then assigned. The last test covers how uniform locations are cached.
 */
#include "gl_test_support.h"
#include "render/renderer.h"
#include "shader/shader_program.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

namespace {

// Parentheses matter here: braces would make a two-character string out of 80 and '*' instead of
// 80 stars.
const std::string kRule(80, '*');

// Binary mode keeps the byte count equal to the file size that the log reports; text mode could
// alter line ends on some platforms.
std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Copies into the SHADERS folder below the target, leaving out the one file named by except. That
// is how a test gets a program with a missing half.
void CopyShaders(const fs::path& to, const std::string& except = "") {
    fs::create_directories(to / "SHADERS");
    for (const auto& entry : fs::directory_iterator(VIEWER_SHADER_DIR))
        if (entry.path().filename() != except) fs::copy_file(entry.path(), to / "SHADERS" / entry.path().filename());
}

// Shared by every call of Padded, so a returned pointer holds its text only until the next call.
// ExpectedShaderLog copies it into a string at once.
char Id4[32];
const char* Padded(GLuint name) {
    // Pads with zeros to four digits: 7 becomes "0007", while 12345 is printed in full.
    std::snprintf(Id4, sizeof Id4, "%4.4i", static_cast<int>(name));
    return Id4;
}

// Rebuilds the log of a successful load character by character, including the file's size and full
// text. The name must be the one GL gave the shader, so call this after loading.
std::string ExpectedShaderLog(const std::string& kind, const std::string& path, GLuint name) {
    const std::string text = ReadFile(path);
    std::string upper = kind == "vertex" ? "VERTEX" : "FRAGMENT";
    return "\n" + kRule + "\nLOADING " + upper + " SHADER \"" + path + "\"\nfile size: " + std::to_string(text.size()) +
           " bytes\n" + kind + " shader text:\n\n" + text + "\n\n" + kind + " shader glCreateShader (" + Padded(name) +
           ")\t ... OK\n" + kind + " shader glShaderSource\t\t ... OK\n" + kind +
           " shader glCompileShader\t\t ... OK\n" + kind + " shader status ... 1\n\n";
}

TEST(ShaderProgram, AllNineProgramsBuildWithTheirLog) {
    ScopedRunFolder folder;
    CopyShaders(folder.Path());
    for (const char* name : CRenderer::kProgramNames) {
        CShaderProgram program;
        const std::string base = std::string("SHADERS/") + name;
        int results[3] = {-1, -1, -1};
        const std::string log = CaptureOutput([&] {
            results[0] = program.LoadVertexShader(base + ".vsh");
            results[1] = program.LoadFragmentShader(base + ".fsh");
            results[2] = program.Link();
        });
        EXPECT_EQ(results[0], 0) << name << log;
        EXPECT_EQ(results[1], 0) << name << log;
        EXPECT_EQ(results[2], 0) << name << log;
        const std::string expected =
            ExpectedShaderLog("vertex", base + ".vsh", program.vertexShader) +
            ExpectedShaderLog("fragment", base + ".fsh", program.fragmentShader) + "\n" + kRule +
            "\nLINKING VERTEX AND FRAGMENT SHADERS TOGETHER\n\nprogram status ... 1\n" + kRule + "\n";
        EXPECT_EQ(log, expected) << name;
    }
}

TEST(ShaderProgram, MissingFragmentFileFailsThatProgramOnly) {
    ScopedRunFolder folder;
    CopyShaders(folder.Path(), "SkyBox.fsh");
    for (const char* name : CRenderer::kProgramNames) {
        CShaderProgram program;
        const std::string base = std::string("SHADERS/") + name;
        int fragment = -1, link = -1;
        const std::string log = CaptureOutput([&] {
            program.LoadVertexShader(base + ".vsh");
            // Link is still called after this load fails, because the log of the refused link is
            // checked as well.
            fragment = program.LoadFragmentShader(base + ".fsh");
            link = program.Link();
        });
        // Converted to a string because comparing two char pointers would compare addresses.
        if (std::string(name) == "SkyBox") {
            EXPECT_EQ(fragment, 1);
            EXPECT_EQ(program.fragmentShader, 0u);
            EXPECT_NE(log.find("\n" + kRule +
                               "\nLOADING FRAGMENT SHADER \"SHADERS/SkyBox.fsh\"\n"
                               "file SHADERS/SkyBox.fsh can't be found\n\n" +
                               kRule + "\nLINKING"),
                      std::string::npos)
                << log;
            EXPECT_EQ(link, 1);
            EXPECT_NE(log.find("\n\nprogram status ... 0\nprogram error:\nthe fragment shader was not loaded\n"),
                      std::string::npos)
                << log;
        } else {
            EXPECT_EQ(link, 0) << name;
            // The last 81 characters are the 80 stars and their newline, so a good program's log
            // ends with the rule and no error text after it.
            EXPECT_EQ(log.substr(log.size() - 81), kRule + "\n") << name;
        }
    }
}

TEST(ShaderProgram, CompileErrorPrintsTheLog) {
    ScopedRunFolder folder;
    WriteText("SHADERS/Bad.vsh", "#version 330 core\nvoid main() { gl_Position = undefinedThing; }\n");
    CShaderProgram program;
    int result = -1;
    const std::string log = CaptureOutput([&] { result = program.LoadVertexShader("SHADERS/Bad.vsh"); });
    EXPECT_EQ(result, 1);
    EXPECT_NE(log.find("vertex shader status ... 0\n\nvertex shader error:\n"), std::string::npos) << log;
    // The wording of a compile error depends on the driver, so the test looks just for the
    // undeclared identifier.
    EXPECT_NE(log.find("undefinedThing"), std::string::npos) << log;
}

TEST(ShaderProgram, OversizedFileIsRefused) {
    ScopedRunFolder folder;
    // The limit is 1 << 20, or 1048576 bytes, and this file is one byte over it. The size is still
    // logged before the refusal, and no shader object is left behind.
    WriteText("SHADERS/Huge.fsh", std::string((1 << 20) + 1, ' '));
    CShaderProgram program;
    int result = -1;
    const std::string log = CaptureOutput([&] { result = program.LoadFragmentShader("SHADERS/Huge.fsh"); });
    EXPECT_EQ(result, 1);
    EXPECT_EQ(program.fragmentShader, 0u);
    EXPECT_NE(log.find("file size: 1048577 bytes\nfile SHADERS/Huge.fsh is too large\n"), std::string::npos) << log;
}

TEST(ShaderProgram, MissingUniformIsAskedForOnceAndChangesNoState) {
    ScopedRunFolder folder;
    CopyShaders(folder.Path());
    CShaderProgram program;
    // The capture only keeps the build log out of the test output; its result is dropped.
    CaptureOutput([&] {
        program.LoadVertexShader("SHADERS/DirectLight.vsh");
        program.LoadFragmentShader("SHADERS/DirectLight.fsh");
        program.Link();
    });
    // Start with no program in use, so that a SetUniform which activates its program can be told
    // from one which does not.
    glUseProgram(0);
    program.SetUniform("notInTheProgram", 5);
    program.SetUniform("notInTheProgram", Vec4{1, 2, 3, 4});
    GLint current = -1;
    glGetIntegerv(GL_CURRENT_PROGRAM, &current);
    EXPECT_EQ(current, 0);
    ASSERT_EQ(program.uniformLocations.count("notInTheProgram"), 1u);
    // The failed lookup is remembered as -1, which lets later calls for the same name skip both
    // the query and the program switch.
    EXPECT_EQ(program.uniformLocations["notInTheProgram"], -1);

    // A uniform that exists does make its program current, and that program stays in use
    // afterwards, so callers must not count on the previous one.
    program.SetUniform("tex", 3);
    glGetIntegerv(GL_CURRENT_PROGRAM, &current);
    EXPECT_EQ(current, static_cast<GLint>(program.program));
    GLint value = -1;
    glGetUniformiv(program.program, program.uniformLocations.at("tex"), &value);
    EXPECT_EQ(value, 3);
    glUseProgram(0);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

}  // namespace
