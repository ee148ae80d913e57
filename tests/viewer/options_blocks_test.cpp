#include "app/viewer_options.h"
#include "blocks/uniform_blocks.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

std::optional<ViewerOptions> Parse(std::vector<const char*> args, std::string& error) {
    args.insert(args.begin(), "vexo_9");
    return ParseViewerOptions(static_cast<int>(args.size()), args.data(), error);
}

TEST(ViewerOptions, DefaultsAreThoseOfTheProgramWithoutOptions) {
    std::string error;
    const auto options = Parse({}, error);
    ASSERT_TRUE(options);
    EXPECT_EQ(options->serverHost, "127.0.0.1");
    EXPECT_EQ(options->serverPort, 27000);
    EXPECT_EQ(options->frames, 0);
    EXPECT_EQ(options->screenshot, "");
    EXPECT_FALSE(options->bench);
}

TEST(ViewerOptions, AllOptions) {
    std::string error;
    const auto options =
        Parse({"--server", "10.0.0.2:4000", "--frames", "60", "--screenshot", "a.png", "--bench"}, error);
    ASSERT_TRUE(options) << error;
    EXPECT_EQ(options->serverHost, "10.0.0.2");
    EXPECT_EQ(options->serverPort, 4000);
    EXPECT_EQ(options->frames, 60);
    EXPECT_EQ(options->screenshot, "a.png");
    EXPECT_TRUE(options->bench);
}

TEST(ViewerOptions, BadArgumentsAreRefused) {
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
        {"--screenshot"},
        {"--screenshot", ""},
        {"--fast"},
        {"extra"},
    };
    for (const auto& args : bad) {
        std::string error;
        EXPECT_FALSE(Parse(args, error)) << args[0];
        EXPECT_FALSE(error.empty());
    }
}

TEST(UniformBlocks, PerObjectBlockOfTheDefaultMaterial) {
    CCamera camera;
    const PerObjectBlock block = MakePerObjectBlock(camera, Mat4::Identity(), CMaterial{});
    EXPECT_EQ(block.ambient, (Vec4{0.6f, 0.6f, 0.6f, 1}));
    EXPECT_EQ(block.diffuse, (Vec4{0.8f, 0.8f, 0.8f, 1}));
    EXPECT_EQ(block.specular, (Vec4{0.3f, 0.3f, 0.3f, 1}));
    EXPECT_TRUE(block.modelView == camera.UpdateView());
}

TEST(UniformBlocks, ModelViewIsViewTimesModel) {
    CCamera camera;
    const Mat4 model = Mat4::Translation({1, 2, 3});
    const PerObjectBlock block = MakePerObjectBlock(camera, model, CMaterial{});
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

namespace {

TEST(FileText, ReadsWholeFilesUpToTheirLimit) {
    const testing_support::TempFolder folder;
    const auto path = folder.path() / "file_text.bin";
    {
        std::ofstream out(path, std::ios::binary);
        out << std::string(100, 'a') << '\0' << "tail";
    }
    const auto whole = ReadWholeFile(path.string(), 105);
    ASSERT_TRUE(whole);
    EXPECT_EQ(whole->size(), 105u);
    EXPECT_FALSE(ReadWholeFile(path.string(), 104));
    EXPECT_FALSE(ReadWholeFile(path.string() + ".missing", 1000));
    EXPECT_EQ(NormalisePath("MESHES\\sub\\a.obj"), "MESHES/sub/a.obj");
}

}  // namespace
