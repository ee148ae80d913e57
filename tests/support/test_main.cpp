/*
 * Parses GoogleTest's flags first, because the guarded run reads one.
 */
#include "guarded_run.h"

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    return testing_support::RunAllTestsGuarded();
}
