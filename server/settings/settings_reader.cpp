/*
 * Turns the settings document into a ServerSettings value. ReadSettings loads the file through
 * LoadXmlFile, passes the document to ParseSettings, assigns the values to Settings() and prints
 * the text from FormatBanner; a failed load ends the process before Settings() is assigned.
 * ParseSettings itself neither prints nor exits: corrections that the caller has to report come
 * back as flags beside the values. Absent elements need no checks, because pugixml's empty handles
 * answer child() and attribute() with more empty handles, and value() with an empty string.
 */
#include "settings_reader.h"

#include <arpa/inet.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <utility>

#include "number_text.h"
#include "payloads.h"
#include "socket_util.h"
#include "xml_file.h"

namespace {

// Ping, sizes and ObjectsLimit: a text that is not a number keeps the default.
template <typename T>
void ReadInt(pugi::xml_node node, const char* attribute, T& field) {
    if (const auto v = ScanInt(node.attribute(attribute).value())) field = static_cast<T>(*v);
}

// ShowClients, ShowField and Port: a text that is not a number counts as 0.
int32_t ReadIntOrZero(pugi::xml_node node, const char* attribute) {
    return ScanInt(node.attribute(attribute).value()).value_or(0);
}

void ReadFloat(pugi::xml_node node, const char* attribute, float& field) {
    if (const auto v = ScanFloat(node.attribute(attribute).value())) field = *v;
}

// True only when the size was changed, which is what the caller's flag needs: 4096 stays and gives
// false, 5000 becomes 4096 and gives true.
bool LimitFieldSize(int32_t& size) {
    if (size <= kMaxFieldSize) return false;
    size = kMaxFieldSize;
    return true;
}

// The lower counterpart: -3 becomes 0 and gives true, while a plain 0 is left alone and gives
// false.
bool RaiseFieldSize(int32_t& size) {
    if (size >= 0) return false;
    size = 0;
    return true;
}

}  // namespace

ParsedSettings ParseSettings(const pugi::xml_document& document) {
    ParsedSettings parsed;
    ServerSettings& s = parsed.values;
    const pugi::xml_node root = document.child("Settings");

    const pugi::xml_node net = root.child("Net");
    const pugi::xml_node ping = net.child("Ping");
    ReadInt(ping, "min", s.pingMin);
    ReadInt(ping, "max", s.pingMax);
    // Compared only after both are read, so a document that gives just one of them is ordered
    // against the other's default. A min of 80 with a max of 20 ends as 20 and 80.
    if (s.pingMax < s.pingMin) std::swap(s.pingMin, s.pingMax);

    in_addr address{};
    // inet_pton returns 1 only for a valid dotted address. Host names, malformed text and an
    // absent element all fall back to loopback, so the server is then reachable from its own
    // machine only.
    if (inet_pton(AF_INET, net.child("IP").attribute("value").value(), &address) == 1)
        s.listenAddress.sin_addr = address;
    else
        s.listenAddress.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // The cast keeps the low 16 bits: 65537 is stored as port 1.
    s.listenAddress.sin_port = htons(static_cast<uint16_t>(ReadIntOrZero(net.child("Port"), "value")));
    s.showClients = ReadIntOrZero(net.child("ShowClients"), "value") != 0;
    // Negative counts and sizes mean the default, as 0 does; thread counts
    // beyond any machine's would only fail to start.
    auto threads = [&](const char* name) {
        return static_cast<uint32_t>(std::clamp(ReadIntOrZero(net.child(name), "value"), 0, kMaxThreadsSetting));
    };
    s.replyThreads = threads("ReplyThreads");
    s.networkThreads = threads("NetworkThreads");
    s.memoryBudgetMiB = static_cast<uint32_t>(std::max(0, ReadIntOrZero(net.child("MemoryBudget"), "mib")));
    const pugi::xml_node metrics = net.child("Metrics");
    // On failure nothing is assigned, so metricsAddress keeps its default, and what the listen
    // address left in the shared variable does not leak into it.
    if (inet_pton(AF_INET, metrics.attribute("ip").value(), &address) == 1)
        s.metricsAddress.sin_addr = address;
    // Unlike Port, a port that does not fit is not wrapped: it would serve
    // the metrics somewhere nobody looks.
    const int32_t metricsPort = ReadIntOrZero(metrics, "port");
    // An absent or unreadable port counts as 0 and passes this test. With 70000 the flag is set
    // and the default port stays.
    if (metricsPort >= 0 && metricsPort <= 65535)
        s.metricsAddress.sin_port = htons(static_cast<uint16_t>(metricsPort));
    else
        parsed.metricsPortInvalid = true;

    const pugi::xml_node voln = root.child("Voln");
    ReadInt(voln.child("Size"), "width", s.fieldWidth);
    ReadInt(voln.child("Size"), "height", s.fieldHeight);
    // Both calls are made before their results are combined: written directly into the ||, a width
    // that was cut would short-circuit it and leave the height unlimited. 5000 by 6000 has to
    // become 4096 by 4096.
    const bool widthLimited = LimitFieldSize(s.fieldWidth);
    const bool heightLimited = LimitFieldSize(s.fieldHeight);
    parsed.fieldSizeLimited = widthLimited || heightLimited;
    // Kept apart from the || for the same reason. Cutting and raising act on opposite ends of the
    // range, so one dimension never sets both flags, though a size of 5000 by -1 does.
    const bool widthRaised = RaiseFieldSize(s.fieldWidth);
    const bool heightRaised = RaiseFieldSize(s.fieldHeight);
    parsed.fieldSizeRaised = widthRaised || heightRaised;
    s.showField = ReadIntOrZero(voln.child("ShowField"), "value") != 0;
    if (const auto seed = ScanInt(voln.child("Seed").attribute("value").value())) s.seed = *seed;
    // A negative or unreadable limit leaves every warning printed.
    if (const auto limit = ScanInt(voln.child("Warnings").attribute("limit").value()); limit && *limit >= 0)
        s.warningsLimit = uint64_t(*limit);

    ReadInt(root.child("Command").child("ObjectsLimit"), "value", s.objectsLimit);
    if (s.objectsLimit < 0) s.objectsLimit = 0;

    const pugi::xml_node probabilities = root.child("Probabilities");
    ReadFloat(probabilities.child("Hydrant"), "probability", s.hydrantProbability);
    ReadFloat(probabilities.child("Roof"), "probability", s.roofProbability);
    return parsed;
}

std::string FormatBanner(const ServerSettings& settings) {
    std::string banner = "[ Voln Server ]\n";
    banner += "IP:             " + FormatAddress(settings.listenAddress.sin_addr) + "\n";
    banner += "Port:           " + std::to_string(ntohs(settings.listenAddress.sin_port)) + "\n";
    banner += "Version:        ";
    banner += wire::kServerVersion;
    banner += "\n\n";
    return banner;
}

std::string DescribeXmlParseError(const pugi::xml_parse_result& result, std::string_view fileName) {
    // The first four results carry no position worth printing, so they give an empty text, and
    // ReadSettings then prints its general error line alone. LoadXmlFile's refusals are among
    // them, as they use the not-found and I/O statuses.
    switch (result.status) {
        case pugi::status_ok:
        case pugi::status_file_not_found:
        case pugi::status_io_error:
        case pugi::status_out_of_memory:
            return "";
        default:
            return std::string(fileName) + ": " + result.description() + " at offset " +
                   std::to_string(result.offset);
    }
}

ParsedSettings ReadSettings(const std::filesystem::path& folder) {
    pugi::xml_document document;  // released on return: nothing of it is kept
    if (const auto result = LoadXmlFile(document, folder / kSettingsFileName); result.status != pugi::status_ok) {
        std::printf("Error: could not open the settings file (%s)\n", kSettingsFileName);
        if (const std::string why = DescribeXmlParseError(result, kSettingsFileName); !why.empty())
            std::printf("%s\n", why.c_str());
        std::fflush(stdout);
        std::exit(1);
    }
    const ParsedSettings parsed = ParseSettings(document);
    // Replaces the settings as a whole, defaults included. The correction flags are not part of
    // them and reach the caller only through the returned value.
    Settings() = parsed.values;
    const std::string banner = FormatBanner(parsed.values);
    std::fwrite(banner.data(), 1, banner.size(), stdout);
    std::fflush(stdout);
    return parsed;
}
