/*
 * Checks the exact lines the logger prints, with the source padded so that messages line up.
 */
#include "logger.h"

#include <gtest/gtest.h>

TEST(Logger, PadsTheSourceToTwentyCharacters) {
    testing::internal::CaptureStdout();
    Logger::Instance().Write('W', "Scene", "could not open the models description file");
    // Percent signs must come out unchanged, so the message cannot serve as a printf format.
    Logger::Instance().Write('E', "VolnGenerator", "100% %s %n");
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "[W] Scene:               could not open the models description file;\n"
              "[E] VolnGenerator:       100% %s %n;\n");
}
