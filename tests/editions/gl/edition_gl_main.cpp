// The editions' GL tests: one window and its 3.3 core context per process, run
// from a folder of their own holding the shader texts.
#include "platform/platform.h"

#include "../../support/display_check.h"
#include "../../support/guarded_run.h"
#include "../../support/temp_folder.h"

#include <GL/glew.h>
#include <gtest/gtest.h>

#include <filesystem>

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    if (GTEST_FLAG_GET(list_tests)) return RUN_ALL_TESTS();
    if (!testing_support::DisplayAvailable()) return testing_support::kSkipReturnCode;
    int result = 1;
    {
        testing_support::TempFolder folder;
        std::filesystem::create_directories(folder.path() / "SHADERS");
        for (const auto& entry : std::filesystem::directory_iterator(EDITION_SHADER_DIR))
            std::filesystem::copy_file(entry.path(), folder.path() / "SHADERS" / entry.path().filename());
        std::filesystem::current_path(folder.path());

        InitWindowSystem(argc, argv);
        OpenViewerWindow("edition_gl_tests");
        if (!InitGlew()) return 1;
        InitImageLibrary();
        result = testing_support::RunAllTestsGuarded();
        std::filesystem::current_path(std::filesystem::temp_directory_path());
    }
    // Like the viewer, end without tearing the context down.
    EndProcess(result);
}
