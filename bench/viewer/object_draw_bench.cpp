// What one drawn object costs the scene pass when it passes culling but covers
// no pixel: the renderer's DrawScene against the pass it replaced (one uniform
// buffer per object id, kept for ever), with the camera at rest and moving.
// "all drawn" is DrawScene handing every object to the driver, as it must for
// one whose projected box holds a sample: the driver's own cost per object.
//
// usage: object_draw_bench [RUNTIME_FOLDER [OBJECTS [FRAMES [MODEL,MODEL... [both|ours|per-id [MODE]]]]]]
// both|ours|per-id keeps one pass, for a profile of it alone; MODE is the
// anti-aliasing mode whose framebuffer is drawn into (0, off, by default).
// The default model, ac_unit, has 36 vertices: what is left is the cost of a
// draw, not of the driver's vertex work, which grows with the mesh.
// Runs under X (xvfb-run); pin it with taskset to see a small machine.
#include <GL/glew.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <utility>
#include <string>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

#include "platform/platform.h"
#include "render/renderer.h"
#include "resources/resource_manager.h"
#include "shader/uniform_buffers.h"

namespace {

namespace fs = std::filesystem;

// The object shader as it was, with one object's block.
constexpr const char* kSingleBlockVertex = R"(#version 330 core
layout(location = 0) in vec3 inPosition;
layout(location = 1) in vec3 inNormal;
layout(location = 2) in vec2 inTexCoord;
layout(std140) uniform PerSceneBlock { mat4 projection; vec4 lightAmbient, lightDiffuse, lightSpecular, lightDirection; };
layout(std140) uniform PerObjectBlock { mat4 modelView; vec4 materialAmbient, materialDiffuse, materialSpecular; };
out vec3 eyePosition;
out vec3 eyeNormal;
out vec2 texCoord;
void main() {
    vec4 position = modelView * vec4(inPosition, 1.0);
    eyePosition = position.xyz;
    eyeNormal = mat3(modelView) * inNormal;
    texCoord = inTexCoord;
    gl_Position = projection * position;
})";
constexpr const char* kSingleBlockFragment = R"(#version 330 core
in vec3 eyePosition;
in vec3 eyeNormal;
in vec2 texCoord;
layout(std140) uniform PerSceneBlock { mat4 projection; vec4 lightAmbient, lightDiffuse, lightSpecular, lightDirection; };
layout(std140) uniform PerObjectBlock { mat4 modelView; vec4 materialAmbient, materialDiffuse, materialSpecular; };
uniform sampler2D tex;
out vec4 fragColor;
void main() {
    vec3 n = normalize(eyeNormal);
    vec3 l = normalize(lightDirection.xyz);
    float diffuse = max(dot(n, l), 0.0);
    float specular = diffuse > 0.0 ? pow(max(dot(reflect(-l, n), normalize(-eyePosition)), 0.0), 24.0) : 0.0;
    vec4 texel = texture(tex, texCoord);
    vec3 lit = texel.rgb * (lightAmbient.rgb * materialAmbient.rgb + lightDiffuse.rgb * materialDiffuse.rgb * diffuse)
             + lightSpecular.rgb * materialSpecular.rgb * specular;
    fragColor = vec4(min(lit, vec3(1.0)), texel.a);
})";

GLuint BuildProgram(const char* vertexText, const char* fragmentText) {
    const GLuint program = glCreateProgram();
    for (auto [type, text] : {std::pair{GL_VERTEX_SHADER, vertexText}, std::pair{GL_FRAGMENT_SHADER, fragmentText}}) {
        const GLuint shader = glCreateShader(type);
        glShaderSource(shader, 1, &text, nullptr);
        glCompileShader(shader);
        glAttachShader(program, shader);
    }
    glLinkProgram(program);
    GLint linked = 0;
    glGetProgramiv(program, GL_LINK_STATUS, &linked);
    if (!linked) {
        std::fprintf(stderr, "object_draw_bench: the single-block shader does not link\n");
        std::exit(1);
    }
    glUniformBlockBinding(program, glGetUniformBlockIndex(program, "PerSceneBlock"), kPerSceneBinding);
    glUniformBlockBinding(program, glGetUniformBlockIndex(program, "PerObjectBlock"), kPerObjectBinding);
    return program;
}

// The pass as it was: a buffer per object id, refilled when its object or the
// camera changed, bound with glBindBufferBase before each draw.
class PerIdBuffers {
public:
    void Draw(CRenderer& renderer, long long& uploads) {
        if (program == 0) program = BuildProgram(kSingleBlockVertex, kSingleBlockFragment);
        glUseProgram(program);
        glUniform1i(glGetUniformLocation(program, "tex"), 0);
        glBindBufferBase(GL_UNIFORM_BUFFER, 0, renderer.PerSceneBuffer());
        CCamera camera = renderer.CameraCopy();
        const Mat4 view = camera.UpdateView();
        const bool cameraMoved = !(view == lastView);
        lastView = view;
        CResourceManager& resources = CResourceManager::Instance();
        for (const CSceneObject& object : renderer.VisibleObjects()) {
            auto [entry, created] = entries.try_emplace(object.id);
            if (created) glGenBuffers(1, &entry->second.buffer);
            if (created || cameraMoved || !(entry->second.object.modelMatrix == object.modelMatrix)) {
                const PerObjectBlock block = MakePerObjectBlock(view, object.modelMatrix, object.material);
                UploadUniformBuffer(entry->second.buffer, &block, sizeof block);
                entry->second.object = object;
                ++uploads;
            }
            glBindBufferBase(GL_UNIFORM_BUFFER, 1, entry->second.buffer);
            resources.textures[std::size_t(object.textureIndex)]->Bind(GL_TEXTURE0);
            const CMesh& mesh = *resources.meshes[std::size_t(object.meshIndex)];
            glBindVertexArray(mesh.vao);
            glDrawArrays(GL_TRIANGLES, 0, mesh.vertexCount);
            glBindVertexArray(0);
        }
    }
    std::size_t BufferCount() const { return entries.size(); }

private:
    struct Entry {
        CSceneObject object;
        GLuint buffer = 0;
    };
    std::map<std::int32_t, Entry> entries;
    Mat4 lastView;
    GLuint program = 0;
};

// Models of the town, shrunk to a thousandth so that they cover no pixel.
std::vector<CSceneObject> TinyObjects(int count, const std::string& modelList) {
    CResourceManager& resources = CResourceManager::Instance();
    std::vector<std::string> models;
    for (std::size_t start = 0; start <= modelList.size();) {
        const std::size_t comma = std::min(modelList.find(',', start), modelList.size());
        models.push_back(modelList.substr(start, comma - start));
        start = comma + 1;
    }
    std::vector<CSceneObject> prototypes;
    for (const std::string& model : models) {
        CSceneObject object = resources.CreateObjectFromModel<CSceneObject>(model);
        const auto mesh = std::size_t(unsigned(object.meshIndex));
        if (mesh < resources.meshes.size() && resources.meshes[mesh]->vertexCount > 0) prototypes.push_back(object);
    }
    if (prototypes.empty()) {
        std::fprintf(stderr, "object_draw_bench: none of the models has a mesh; is this the run-time folder?\n");
        std::exit(1);
    }
    std::vector<CSceneObject> objects;
    for (int i = 0; i < count; ++i) {
        CSceneObject object = prototypes[std::size_t(i) % prototypes.size()];
        object.id = i + 1;
        object.aabbHalf = {0.001f, 0.001f, 0.001f};
        for (int axis = 0; axis < 3; ++axis) object.modelMatrix.m[axis][axis] = 0.001f;
        // In a square in front of the start-up camera, which looks at the origin.
        object.modelMatrix.m[3][0] = float(i % 50) * 0.4f - 10.0f;
        object.modelMatrix.m[3][2] = float(i / 50 % 50) * 0.4f - 10.0f;
        objects.push_back(object);
    }
    return objects;
}

double Now() { return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count(); }

// Processor time of all the process's threads, the driver's included: unlike
// the wall clock it does not grow when other programs take the cores.
double ProcessorSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

int LlvmpipeThreads() {
    int threads = 0;
    for (const auto& task : fs::directory_iterator("/proc/self/task")) {
        std::ifstream comm(task.path() / "comm");
        std::string name;
        std::getline(comm, name);
        threads += name.rfind("llvmpipe", 0) == 0;
    }
    return threads;
}

struct Result {
    double frameMs = 0;
    double processorMs = 0;
    long long uploads = 0;
};

// Median frame of the pass over objects, the camera turned a little every
// frame when moving. glFinish makes the driver's deferred work count.
template <class Pass>
Result Measure(CRenderer& renderer, const std::vector<CSceneObject>& objects, bool moving, int frames, int mode,
               Pass pass) {
    CCamera camera;
    camera.SetProjection(45.0f, 800.0f / 600.0f, 1.0f, 400.0f);
    renderer.RestartVisibleList(camera, CLight(), 0) = objects;
    std::vector<double> times, processor;
    long long uploads = 0;
    for (int frame = 0; frame < frames + 3; ++frame) {
        if (moving) camera.yaw = 100.0f + float(frame % 20) * 0.5f;
        renderer.SyncCamera(camera);
        const CFrameBuffer& target = renderer.MsaaFrameBuffer(std::size_t(mode));
        glBindFramebuffer(GL_FRAMEBUFFER, target.framebuffer);
        glViewport(0, 0, target.width, target.height);
        glEnable(GL_DEPTH_TEST);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glFinish();
        const long long before = renderer.PerObjectUploads();
        const double start = Now(), startProcessor = ProcessorSeconds();
        long long passUploads = 0;
        pass(passUploads);
        glFinish();
        const double took = Now() - start, tookProcessor = ProcessorSeconds() - startProcessor;
        if (frame >= 3) {
            times.push_back(took * 1e3);
            processor.push_back(tookProcessor * 1e3);
            uploads += passUploads + renderer.PerObjectUploads() - before;
        }
    }
    std::sort(times.begin(), times.end());
    std::sort(processor.begin(), processor.end());
    return {times[times.size() / 2], processor[processor.size() / 2], uploads / frames};
}

}  // namespace

int main(int argc, char** argv) {
    InitWindowSystem(argc, argv);
    const fs::path folder = argc > 1 ? fs::path(argv[1]) : fs::path(TOWN_RUNTIME_DIR);
    const int count = argc > 2 ? std::max(1, std::atoi(argv[2])) : 2000;
    const int frames = argc > 3 ? std::max(1, std::atoi(argv[3])) : 30;
    const std::string models = argc > 4 ? argv[4] : "ac_unit";
    const std::string passes = argc > 5 ? argv[5] : "both";
    if (passes != "both" && passes != "ours" && passes != "per-id") {
        std::fprintf(stderr, "object_draw_bench: the passes are both, ours or per-id, not %s\n", passes.c_str());
        return 2;
    }
    const int mode = argc > 6 ? std::atoi(argv[6]) : 0;
    if (mode < 0 || mode > 3) {
        std::fprintf(stderr, "object_draw_bench: the mode is 0 to 3, not %s\n", argv[6]);
        return 2;
    }
    std::error_code error;
    fs::current_path(folder, error);
    if (error) {
        std::fprintf(stderr, "object_draw_bench: cannot enter %s: %s\n", folder.c_str(), error.message().c_str());
        return 1;
    }
    OpenViewerWindow("object_draw_bench");
    if (!InitGlew()) return 1;
    InitImageLibrary();
    // The start-up log of the programs is not what is measured.
    std::fflush(stdout);
    const int console = dup(1);
    const int null = open("/dev/null", O_WRONLY);
    dup2(null, 1);
    pugi::xml_document resourcesDocument;
    LoadResourcesXml(resourcesDocument);
    CRenderer renderer;
    renderer.Init();
    renderer.Reshape(800, 600);
    const std::vector<CSceneObject> objects = TinyObjects(count, models);
    std::fflush(stdout);
    dup2(console, 1);
    close(null);

    PerIdBuffers perId;
    constexpr const char* kPassNames[] = {"buffer per id", "frame buffer, all drawn", "frame buffer (ours)"};
    const auto ours = [&](long long&) {
        renderer.leaveOutObjectsUnderSamples = true;
        renderer.DrawScene();
    };
    // Every object handed to the driver: what one costs that holds a sample in its box.
    const auto oursAll = [&](long long&) {
        renderer.leaveOutObjectsUnderSamples = false;
        renderer.DrawScene();
    };
    const auto before = [&](long long& uploads) { perId.Draw(renderer, uploads); };

    std::printf(
        "object_draw_bench: %d objects of %s that cover no pixel, median of %d frames, %d samples, %s, llvmpipe "
        "threads %d\n",
        count, models.c_str(), frames, renderer.MsaaFrameBuffer(std::size_t(mode)).samples,
        reinterpret_cast<const char*>(glGetString(GL_RENDERER)), LlvmpipeThreads());
    std::printf("%-24s %-8s %10s %10s %14s %12s %14s\n", "pass", "camera", "empty ms", "frame ms", "per object us",
                "uploads", "cpu per obj us");
    for (bool moving : {false, true}) {
        // Both passes side by side, alternating, so that a loaded machine weighs on both alike.
        for (int pass = 0; pass < 3; ++pass) {
            const bool isOurs = pass > 0;
            if (passes != "both" && (passes == "ours") != isOurs) continue;
            const auto run = [&](const std::vector<CSceneObject>& list) {
                if (pass == 0) return Measure(renderer, list, moving, frames, mode, before);
                return pass == 1 ? Measure(renderer, list, moving, frames, mode, oursAll)
                                 : Measure(renderer, list, moving, frames, mode, ours);
            };
            const Result empty = run({});
            const Result full = run(objects);
            std::printf("%-24s %-8s %10.3f %10.3f %14.3f %12lld %14.3f\n", kPassNames[pass],
                        moving ? "moving" : "at rest", empty.frameMs, full.frameMs,
                        (full.frameMs - empty.frameMs) * 1e3 / count, full.uploads,
                        (full.processorMs - empty.processorMs) * 1e3 / count);
        }
    }
    std::printf("buffers kept by the per-id pass: %zu; objects left out under the samples: %lld\n", perId.BufferCount(),
                renderer.ObjectsUnderSamples());
    std::fflush(stdout);
    EndProcess(0);
}
