/*
 * Turns command-line options into a set of optional edits, then writes those into a settings
 * document. ParseSettingsEdits stops at the first bad option and returns no edits at all, so a
 * half-read command line changes nothing. ApplySettingsEdits touches only what was asked for and
 * creates missing elements and attributes on the way.
 */
#include "settings_edit.h"

#include <charconv>
#include <string_view>

#include "settings_reader.h"

namespace {

template <class T>
bool ParseDecimal(std::string_view text, T& value, T min, T max) {
    // Read as long long so that the range is checked before narrowing: 70000 for a port is refused
    // instead of wrapping to 4464.
    long long v = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    // The whole text must be the number, so "80x" fails; value is written only on success.
    if (text.empty() || ec != std::errc() || end != text.data() + text.size() || v < min || v > max) return false;
    value = static_cast<T>(v);
    return true;
}

pugi::xml_node Child(pugi::xml_node parent, const char* name) {
    pugi::xml_node child = parent.child(name);
    // Reusing an existing element lets several edits share one parent: port and metrics both end
    // up under the same Net.
    return child ? child : parent.append_child(name);
}

void SetAttribute(pugi::xml_node node, const char* name, long long value) {
    pugi::xml_attribute attribute = node.attribute(name);
    if (!attribute) attribute = node.append_attribute(name);
    attribute.set_value(value);
}

}  // namespace

std::optional<SettingsEdits> ParseSettingsEdits(int argc, const char* const* argv, int first, std::string& error) {
    SettingsEdits edits;
    for (int i = first; i < argc; ++i) {
        const std::string_view option = argv[i];
        if (i + 1 >= argc) {
            error = std::string(option) + " wants a value";
            return std::nullopt;
        }
        // Steps over the value, so the loop moves in pairs. Whatever follows an option is its
        // value, even if it looks like another option; a repeated option keeps the last one.
        const std::string_view value = argv[++i];
        // Built step by step: g++ 12 warns falsely (-Wrestrict) about "..." + std::string.
        std::string quoted = "\"";
        quoted.append(value).append("\"");
        if (option == "--port" || option == "--metrics") {
            uint16_t port = 0;
            if (!ParseDecimal<uint16_t>(value, port, 1, 65535)) {
                error = std::string(option) + " wants a number from 1 to 65535, got " + quoted;
                return std::nullopt;
            }
            (option == "--port" ? edits.port : edits.metricsPort) = port;
        } else if (option == "--seed") {
            int32_t seed = 0;
            if (!ParseDecimal<int32_t>(value, seed, INT32_MIN, INT32_MAX)) {
                error = "--seed wants a whole number from -2147483648 to 2147483647, got " + quoted;
                return std::nullopt;
            }
            edits.seed = seed;
        } else if (option == "--size") {
            // Split at the first x: "20x30" gives 20 and 30, while "20x30x5" fails because "30x5"
            // is not a number.
            const size_t x = value.find('x');
            int32_t width = 0;
            int32_t height = 0;
            if (x == std::string_view::npos || !ParseDecimal<int32_t>(value.substr(0, x), width, 1, kMaxFieldSize) ||
                !ParseDecimal<int32_t>(value.substr(x + 1), height, 1, kMaxFieldSize)) {
                error = "--size wants WIDTHxHEIGHT in cells, each from 1 to 4096, got " + quoted;
                return std::nullopt;
            }
            edits.width = width;
            edits.height = height;
        } else {
            error = "unknown option \"" + std::string(option) + "\"";
            return std::nullopt;
        }
    }
    return edits;
}

bool ApplySettingsEdits(pugi::xml_document& document, const SettingsEdits& edits, std::string& error) {
    pugi::xml_node settings = document.child("Settings");
    // Checked before the first edit, so on failure the document is unchanged.
    if (!settings) {
        error = "it has no Settings element";
        return false;
    }
    if (edits.port) SetAttribute(Child(Child(settings, "Net"), "Port"), "value", *edits.port);
    if (edits.metricsPort) {
        pugi::xml_node metrics = Child(Child(settings, "Net"), "Metrics");
        // Loopback unless the file names an address: the endpoint has no authentication.
        if (!metrics.attribute("ip")) metrics.append_attribute("ip").set_value("127.0.0.1");
        SetAttribute(metrics, "port", *edits.metricsPort);
    }
    if (edits.seed) SetAttribute(Child(Child(settings, "Voln"), "Seed"), "value", *edits.seed);
    if (edits.width) SetAttribute(Child(Child(settings, "Voln"), "Size"), "width", *edits.width);
    if (edits.height) SetAttribute(Child(Child(settings, "Voln"), "Size"), "height", *edits.height);
    return true;
}
