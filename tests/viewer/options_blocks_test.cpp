/*
 * Covers the viewer's start-up and its data preparation without opening a window. Command lines go
 * through the Parse helper to ParseViewerOptions, whose result is either a full set of options or
 * nothing plus an error text. Further tests check the texture filtering chosen from the renderer's
 * name, the option sets of the editions, and the blocks of camera, light and material values built
 * for the shaders. The last ones write real files to a temporary folder to check size limits and
 * file kinds.
 */
#include "app/viewer_options.h"
#include "blocks/uniform_blocks.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Puts a program name in front, since argument 0 is not an option. The default set accepts every
// option used in the AllOptions test; an edition with fewer passes its own. The error is the
// caller's, so a string used for several calls may still hold an older message.
std::optional<ViewerOptions> Parse(std::vector<const char*> args, std::string& error, EditionOptionSet set = {}) {
    args.insert(args.begin(), "vexo_9");
    return ParseViewerOptions(static_cast<int>(args.size()), args.data(), error, set);
}

TEST(ViewerOptions, DefaultsAreThoseOfTheProgramWithoutOptions) {
    std::string error;
    const auto options = Parse({}, error);
    // The assertion ends the test here if parsing failed, since reading through an empty optional
    // is undefined.
    ASSERT_TRUE(options);
    EXPECT_EQ(options->serverHost, "127.0.0.1");
    EXPECT_EQ(options->serverPort, 27000);
    EXPECT_EQ(options->frames, 0);
    EXPECT_EQ(options->screenshot, "");
    EXPECT_FALSE(options->bench);
    EXPECT_EQ(options->budget, 50000u);
    EXPECT_EQ(options->sampling, SamplingRequest::Auto);
    EXPECT_FALSE(options->camera);
    EXPECT_TRUE(options->depthOfField);
    EXPECT_TRUE(options->statusLine);
}

TEST(ViewerOptions, AllOptions) {
    std::string error;
    const auto options = Parse(
        {"--server", "10.0.0.2:4000", "--frames", "60", "--screenshot", "a.png", "--bench", "--sampling", "trilinear",
         "--budget", "800", "--camera", "-12.5,40,3,200.5,5", "--no-dof", "--no-status"},
        error);
    ASSERT_TRUE(options) << error;
    EXPECT_EQ(options->serverHost, "10.0.0.2");
    EXPECT_EQ(options->serverPort, 4000);
    EXPECT_EQ(options->frames, 60);
    EXPECT_EQ(options->screenshot, "a.png");
    EXPECT_TRUE(options->bench);
    EXPECT_EQ(options->budget, 800u);
    EXPECT_EQ(options->sampling, SamplingRequest::Trilinear);
    ASSERT_TRUE(options->camera);
    // The five numbers of --camera are target x, target z, distance, yaw and pitch, in that order.
    // Each one used here is exact in a float, so plain equality works.
    EXPECT_EQ(options->camera->targetX, -12.5f);
    EXPECT_EQ(options->camera->targetZ, 40.0f);
    EXPECT_EQ(options->camera->distance, 3.0f);
    EXPECT_EQ(options->camera->yaw, 200.5f);
    EXPECT_EQ(options->camera->pitch, 5.0f);
    EXPECT_FALSE(options->depthOfField);
    EXPECT_FALSE(options->statusLine);
}

TEST(TextureSampling, SoftwareRasterizersFilterTrilinearlyUnlessForced) {
    const struct {
        const char* renderer;
        SamplingRequest request;
        bool software;
        // Expected anisotropy with one sample and with several; 1 stands for plain trilinear
        // filtering.
        float off, multisampled;
        const char* lineStart;
    } cases[] = {
        {"llvmpipe (LLVM 15.0.6, 256 bits)", SamplingRequest::Auto, true, 1, 1,
         "Texture sampling: trilinear in every mode: llvmpipe (LLVM 15.0.6, 256 bits) is a software rasterizer"},
        {"softpipe", SamplingRequest::Auto, true, 1, 1, "Texture sampling: trilinear in every mode: softpipe is a"},
        {"Mesa Intel(R) UHD Graphics 620", SamplingRequest::Auto, false, 8, 8,
         "Texture sampling: anisotropic x8 in every mode on Mesa Intel(R) UHD Graphics 620"},
        {"", SamplingRequest::Auto, false, 8, 8, "Texture sampling: anisotropic x8 in every mode on unknown renderer"},
        {"llvmpipe", SamplingRequest::Anisotropic, true, 8, 8,
         "Texture sampling: anisotropic x8 in every mode (forced by --sampling anisotropic)"},
        {"AMD Radeon", SamplingRequest::Trilinear, false, 1, 1,
         "Texture sampling: trilinear in every mode (forced by --sampling trilinear)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.renderer);
        // Depends on the renderer's name alone: llvmpipe still counts as software when anisotropic
        // filtering is forced, though the choice below then follows the request.
        EXPECT_EQ(IsSoftwareRasterizer(c.renderer), c.software);
        const SamplingChoice choice = ChooseSampling(c.request, c.renderer);
        EXPECT_EQ(choice.AnisotropyFor(1), c.off);
        EXPECT_EQ(choice.AnisotropyFor(2), c.multisampled);
        EXPECT_EQ(choice.AnisotropyFor(4), c.multisampled);
        // rfind from position 0 can match only at the start, so this is a test for a prefix; the
        // wording after it is left open.
        EXPECT_EQ(choice.line.rfind(c.lineStart, 0), 0u) << choice.line;
        EXPECT_EQ(choice.line.find('\n'), std::string::npos) << "one line";
    }
}

TEST(ViewerOptions, VerboseAndGlutsOwnOptionsAreAccepted) {
    std::string error;
    // GLUT's options are let through, and -display and -geometry also take the word after them, so
    // ":3" and the size are not refused as stray arguments. The --frames in between shows that the
    // viewer's own options are still read among them.
    const auto options = Parse({"-display", ":3", "--verbose", "-geometry", "640x480+0+0", "-sync", "--frames", "2",
                                "-iconic", "-direct", "-indirect", "-gldebug"},
                               error);
    ASSERT_TRUE(options) << error;
    EXPECT_TRUE(options->verbose);
    EXPECT_EQ(options->frames, 2);
}

TEST(ViewerOptions, BadArgumentsAreRefused) {
    // Many entries sit just past a limit: ports 0 and 65536, a camera distance of 2 where 3 is
    // accepted in AllOptions, a pitch of 90. The largest budget does not fit in 32 bits. Missing
    // values, empty ones, trailing characters and a wrong count of camera numbers are refused as
    // well, and so is a name in the wrong case.
    const std::vector<std::vector<const char*>> bad = {
        {"--server"},
        {"--server", "localhost"},
        {"--server", ":80"},
        {"--server", "h:0"},
        {"--server", "h:65536"},
        {"--server", "h:12x"},
        {"--frames", "0"},
        {"--frames", "-5"},
        {"--frames", "ten"},
        {"--frames"},
        {"--budget", "0"},
        {"--budget", "-1"},
        {"--budget", "99999999999"},
        {"--budget"},
        {"--screenshot"},
        {"--screenshot", ""},
        {"--screenshot", "a.png"},
        {"--screenshot", "a.png", "--bench"},
        {"--sampling"},
        {"--sampling", "Trilinear"},
        {"--sampling", ""},
        {"--camera"},
        {"--camera", "1,2,3,4"},
        {"--camera", "1,2,30,111,21,0"},
        {"--camera", "0,0,2,111,21"},
        {"--camera", "0,0,30,111,90"},
        {"--camera", "0,0,30,-1,21"},
        {"--camera", "0,0,,111,21"},
        {"--fast"},
        {"extra"},
        {"-display"},
        {"-geometry"},
    };
    for (const auto& args : bad) {
        // A new string for each entry, so that the message of an earlier one cannot satisfy the
        // check that a refusal explains itself.
        std::string error;
        EXPECT_FALSE(Parse(args, error)) << args[0];
        EXPECT_FALSE(error.empty());
    }
}

TEST(ViewerOptions, ScreenshotWithoutFramesIsRefusedByName) {
    std::string error;
    EXPECT_FALSE(Parse({"--screenshot", "a.png"}, error));
    // The message has to name the option that is missing, not the one that was given.
    EXPECT_NE(error.find("--frames"), std::string::npos) << error;
    EXPECT_TRUE(Parse({"--screenshot", "a.png", "--frames", "3"}, error)) << error;
}

// Each edition reads and lists only its own options; the rest are refused like any unknown one.
TEST(ViewerOptions, AnEditionReadsAndListsOnlyItsOwnOptions) {
    const struct {
        const char* edition;
        EditionOptionSet set;
    } editions[] = {{"vexo_9", {true, true, true, true}},
                    {"vexo_08", {true, true, false, false}},
                    {"vexo_06", {false, false, false, false}}};
    for (const auto& e : editions) {
        SCOPED_TRACE(e.edition);
        std::string error;
        // The optional converts to bool only explicitly, hence the cast. Acceptance must match the
        // flag in both directions, so an option wrongly accepted fails just like one wrongly
        // refused.
        EXPECT_EQ(bool(Parse({"--sampling", "trilinear"}, error, e.set)), e.set.sampling) << error;
        EXPECT_EQ(bool(Parse({"--budget", "10"}, error, e.set)), e.set.budget) << error;
        // Has to come right after the --budget parse: the error string is shared by the calls in
        // this loop, and a later one may replace the message.
        if (!e.set.budget) {
            EXPECT_NE(error.find("--budget"), std::string::npos) << error;
        }
        const std::string help = ViewerHelpText(e.edition, "summary\n", e.set);
        EXPECT_EQ(help.find("--sampling") != std::string::npos, e.set.sampling) << help;
        EXPECT_EQ(help.find("--budget") != std::string::npos, e.set.budget) << help;
        EXPECT_EQ(bool(Parse({"--no-dof"}, error, e.set)), e.set.depthOfField) << error;
        EXPECT_EQ(bool(Parse({"--no-status"}, error, e.set)), e.set.statusLine) << error;
        EXPECT_EQ(help.find("--no-dof") != std::string::npos, e.set.depthOfField) << help;
        EXPECT_EQ(help.find("--no-status") != std::string::npos, e.set.statusLine) << help;
        // These belong to no edition's set, so the help has to list them even where all four flags
        // are off.
        for (const char* common : {"--server", "--frames", "--screenshot", "--bench", "--verbose", "-geometry"})
            EXPECT_NE(help.find(common), std::string::npos) << common;
    }
}

TEST(UniformBlocks, PerObjectBlockOfTheDefaultMaterial) {
    CCamera camera;
    const PerObjectBlock block = MakePerObjectBlock(camera, Mat4::Identity(), CMaterial{});
    EXPECT_EQ(block.ambient, (Vec4{0.6f, 0.6f, 0.6f, 1}));
    EXPECT_EQ(block.diffuse, (Vec4{0.8f, 0.8f, 0.8f, 1}));
    EXPECT_EQ(block.specular, (Vec4{0.3f, 0.3f, 0.3f, 1}));
    // With an identity model the product is the view itself, so the block must equal what the
    // camera computes.
    EXPECT_TRUE(block.modelView == camera.UpdateView());
}

TEST(UniformBlocks, ModelViewIsViewTimesModel) {
    CCamera camera;
    const Mat4 model = Mat4::Translation({1, 2, 3});
    const PerObjectBlock block = MakePerObjectBlock(camera, model, CMaterial{});
    // The model has to be the right-hand factor, so that a vertex goes to world space first and to
    // eye space after that. The shift makes a swapped order show whenever the view also turns.
    EXPECT_TRUE(block.modelView == camera.UpdateView() * model);
}

TEST(UniformBlocks, PerSceneBlockTurnsTheLightIntoEyeSpace) {
    CCamera camera;
    camera.SetProjection(45.0f, 1.5f, 1.0f, 400.0f);
    CLight light;
    light.direction.w = 1.0f;  // taken as a direction all the same
    const PerSceneBlock block = MakePerSceneBlock(camera, light);
    EXPECT_TRUE(block.projection == camera.projection);
    EXPECT_EQ(block.lightAmbient, light.ambient);
    EXPECT_EQ(block.lightDiffuse, light.diffuse);
    EXPECT_EQ(block.lightSpecular, light.specular);
    // The expected value uses w = 0, which keeps the camera's position out of the product: a
    // direction is turned but not shifted. The light's own w was set to 1 above, so passing it
    // through unchanged would fail here.
    const Vec4 expected = camera.UpdateView() * Vec4{0.3f, 1.0f, 0.1f, 0.0f};
    EXPECT_EQ(block.lightDirection, expected);
    EXPECT_EQ(block.lightDirection.w, 0.0f);
}

}  // namespace

#include "files/file_text.h"
#include "../support/temp_folder.h"

#include <cstdio>
#include <filesystem>
#include <fstream>

#include <sys/stat.h>
#include <unistd.h>

namespace {

TEST(FileText, ReadsWholeFilesUpToTheirLimit) {
    const testing_support::TempFolder folder;
    const auto path = folder.path() / "file_text.bin";
    {
        // The inner block closes the stream, which flushes it before the file is read. The content
        // is 100 + 1 + 4 = 105 bytes, with a zero byte in the middle that must not end the text
        // early.
        std::ofstream out(path, std::ios::binary);
        out << std::string(100, 'a') << '\0' << "tail";
    }
    // The limit is inclusive: 105 bytes pass at 105. At 104 nothing is returned at all, rather
    // than a shortened text.
    const auto whole = ReadWholeFile(path.string(), 105);
    ASSERT_TRUE(whole);
    EXPECT_EQ(whole->size(), 105u);
    EXPECT_FALSE(ReadWholeFile(path.string(), 104));
    EXPECT_FALSE(ReadWholeFile(path.string() + ".missing", 1000));
    // Backslashes become slashes while the case of the letters is kept.
    EXPECT_EQ(NormalisePath("MESHES\\sub\\a.obj"), "MESHES/sub/a.obj");
}

// A FIFO would block an open for reading until a writer comes: none is opened.
TEST(FileText, OnlyRegularFilesAreOpened) {
    namespace fs = std::filesystem;
    // The process id keeps test programs running at the same time out of each other's folder.
    const fs::path folder = fs::temp_directory_path() / ("viewer_file_kinds_" + std::to_string(getpid()));
    fs::create_directories(folder / "folder");
    std::ofstream(folder / "plain") << "abc";
    // If a FIFO were opened for reading after all, the test would hang here instead of failing, as
    // nobody writes to it.
    ASSERT_EQ(mkfifo((folder / "fifo").c_str(), 0600), 0);
    struct Case {
        const char* name;
        FileKind kind;
        bool read;
    } cases[] = {
        {"plain", FileKind::Regular, true},
        {"fifo", FileKind::Other, false},
        {"folder", FileKind::Other, false},
        {"missing", FileKind::Missing, false},
    };
    for (const Case& c : cases) {
        const std::string path = (folder / c.name).string();
        EXPECT_EQ(CheckFile(path).kind, c.kind) << c.name;
        // The limit of 100 is well above the three bytes of the plain file, so the kind alone
        // decides in this table.
        EXPECT_EQ(ReadWholeFile(path, 100).has_value(), c.read) << c.name;
        EXPECT_EQ(IsRegularFileOfAtMost(path, 100), c.read) << c.name;
    }
    // Size is tested apart from kind: three bytes are reported, and a limit of 2 refuses the same
    // file that passed at 100.
    EXPECT_EQ(CheckFile((folder / "plain").string()).size, 3u);
    EXPECT_FALSE(IsRegularFileOfAtMost((folder / "plain").string(), 2));
    fs::remove_all(folder);
}

}  // namespace
