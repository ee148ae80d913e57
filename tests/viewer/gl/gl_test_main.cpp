// The GL tests share one hidden-in-plain-sight window and its 3.3 core context.
#include "platform/platform.h"

#include "../../support/display_check.h"

#include <GL/glew.h>
#include <gtest/gtest.h>

#include "../../support/guarded_run.h"

#include <cstdio>

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    if (GTEST_FLAG_GET(list_tests)) return RUN_ALL_TESTS();
    if (!testing_support::DisplayAvailable()) return testing_support::kSkipReturnCode;
    InitWindowSystem(argc, argv);
    OpenViewerWindow("viewer_gl_tests");
    if (!InitGlew()) return 1;
    InitImageLibrary();
    // Like the viewer, end without tearing the context down: the GL driver's
    // own allocations (unloaded with it) would otherwise read as leaks.
    EndProcess(testing_support::RunAllTestsGuarded());
}
