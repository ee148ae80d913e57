#include "serve_town.h"

#include <chrono>
#include <system_error>
#include <thread>

#include "console_line.h"
#include "ending_signals.h"
#include "message_codec.h"
#include "metrics_endpoint.h"
#include "network_engine.h"
#include "random.h"
#include "reply_allocator.h"
#include "request_handler.h"
#include "server_clock.h"
#include "server_settings.h"
#include "socket_util.h"

namespace net {

namespace {

// The endpoint for Net/Metrics, or nothing (off, or it could not listen: the
// town is served all the same, and the line says why there are no metrics).
std::unique_ptr<metrics::MetricsEndpoint> StartMetrics(const ServerSettings& settings, metrics::ServerMetrics& counts,
                                                       const object::ServerScene& town, const TownBuilt& built) {
    metrics::TownFigures figures;
    figures.objects = town.GetAllObjects().size();
    figures.nodes = town.nodes().size();
    figures.seed = built.seed;
    figures.width = static_cast<int32_t>(town.width);
    figures.height = static_cast<int32_t>(town.height);
    figures.buildSeconds = built.buildSeconds;
    counts.SetTown(figures);
    const auto sinceStart = std::chrono::duration<double>(SteadyClock::now() - ProcessStart());
    counts.SetStartTime(
        std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch() - sinceStart).count());
    std::string error;
    auto endpoint = metrics::MetricsEndpoint::Start(settings.metricsAddress, counts, error);
    if (!endpoint) {
        PrintLine("Metrics: %s; the server runs without them\n", error.c_str());
        return nullptr;
    }
    PrintLine("Metrics:        http://%s:%u/metrics\n", FormatAddress(settings.metricsAddress.sin_addr).c_str(),
              unsigned{endpoint->Port()});
    return endpoint;
}

}  // namespace

int ServeTown(const object::ServerScene& demoScene, const object::ServerScene& town, const TownBuilt& built) {
    // The server echoes the counter it last received instead of stepping it.
    wire::MessageCodec::Instance().SetAutoIncrement(false);
    const ServerSettings& settings = Settings();
    // The clients table would be overwritten by accept and transfer lines.
    const bool verboseNetErrors = !settings.showClients;

    SetAllocatorForReplies();

    EngineOptions options;
    options.listenAddress = settings.listenAddress;
    options.pingMin = settings.pingMin;
    options.pingMax = settings.pingMax;
    options.verbose = verboseNetErrors;
    options.replyThreads = settings.replyThreads;
    options.networkThreads = settings.networkThreads;
    options.memoryBudget = size_t{settings.memoryBudgetMiB} << 20;
    options.metrics = settings.MetricsOn();
    // Drawn under the engine's lock, continuing the sequence of the town build.
    options.drawRandom = [] { return town::TownRandom().Next(); };

    // Both outlive every thread that uses them (all joined below) and are left to the process's end.
    auto* handler = new RequestHandler(demoScene, town, settings.objectsLimit);
    options.replyBound = [handler](std::span<const uint8_t> message) { return handler->ReplyBound(message); };
    auto* engine =
        new NetworkEngine(options, [handler](const Query& q, size_t maxReplyBytes, ReplyBytes& reply) {
            return handler->HandleQuery(q, maxReplyBytes, reply);
        });

    // SIGINT and SIGTERM stop the loops; the threads are joined below.
    OnEndingSignal([engine] { engine->Stop(); });
    std::jthread table;
    if (settings.showClients) {
        try {
            table = std::jthread([engine](std::stop_token stop) {
                ClientsTableLoop([engine] { return engine->SnapshotClients(); }, stop);
            });
        } catch (const std::system_error& e) {
            PrintLine("Server: could not start the clients table (%s); serving without it;\n", e.what());
        }
    }
    std::thread replies;
    try {
        replies = std::thread([engine] { engine->ReplyLoop(); });
    } catch (const std::system_error& e) {
        // Without one reply thread no large query would ever be answered.
        PrintLine("Server: could not start the reply threads (%s);\n", e.what());
        if (table.joinable()) {
            table.request_stop();
            table.join();
        }
        FinishEndingSignals();
        return 1;
    }
    // The banner shows the configured port, which may be 0: this is the one clients reach.
    // Stopped before the engine (which lives on) at the end of this function.
    std::unique_ptr<metrics::MetricsEndpoint> metricsEndpoint;
    if (engine->Listen()) {
        PrintLine("Listening on port %u\n", unsigned{engine->Port()});
        // Once the town's port is taken, so that it is never the metrics' that a client finds first.
        if (engine->Metrics()) metricsEndpoint = StartMetrics(settings, *engine->Metrics(), town, built);
        engine->RunNetworkLoop();
    }

    // Also when the listening socket failed and nothing was signalled.
    engine->Stop();
    replies.join();
    if (table.joinable()) {
        table.request_stop();
        table.join();
    }
    FinishEndingSignals();
    // A console nobody reads holds the ending up for a moment at most.
    FlushPostedLines();
    return 0;
}

}  // namespace net
