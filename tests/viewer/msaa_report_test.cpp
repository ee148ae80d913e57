#include "effects/msaa_report.h"

#include <gtest/gtest.h>

namespace {

TEST(MsaaReport, NamesOnlyTheModesWhoseFramebufferDiffers) {
    struct Case {
        const char* name;
        std::vector<ModeSamples> modes;
        std::string line;
    } cases[] = {
        {"every mode as asked", {{2, 2, 2}, {4, 4, 4}, {8, 8, 8}}, ""},
        {"x2 rounded up", {{2, 2, 4}, {4, 4, 4}, {8, 8, 8}}, "MSAA: the driver gives 4 samples for x2\n"},
        {"two modes", {{2, 2, 4}, {4, 4, 8}, {8, 8, 8}}, "MSAA: the driver gives 4 samples for x2, 8 for x4\n"},
        // Lowered to the driver's limit and made so: the limit's own line says it.
        {"x8 lowered to 4", {{2, 2, 2}, {4, 4, 4}, {8, 4, 4}}, ""},
        {"no mode", {}, ""},
    };
    for (const Case& c : cases) EXPECT_EQ(DifferingSamplesLine(c.modes), c.line) << c.name;
}

}  // namespace
