/*
 * Joins the modes whose got differs from asked into one line, as in "4 samples for x8, 8 for x16";
 * empty when all match.
 */
#include "effects/msaa_report.h"

std::string DifferingSamplesLine(const std::vector<ModeSamples>& modes) {
    std::string line;
    for (const ModeSamples& m : modes) {
        if (m.got == m.asked) continue;
        line += line.empty() ? "MSAA: the driver gives " + std::to_string(m.got) + " samples for x"
                             : ", " + std::to_string(m.got) + " for x";
        line += std::to_string(m.nominal);
    }
    return line.empty() ? line : line + "\n";
}
