// The server with its Area requests answered by the R*-tree's k nearest (the
// area query benchmark's yardstick) instead of the town's own query: the same
// settings, town, encoded records and engine, every other request answered by
// the server's own handler. It measures the query over the wire, side by side
// with the server (area_wire_bench.sh).
// Usage: net_rtree_area_server, from a run-time folder like the server's;
// runs until SIGINT or SIGTERM.
#include <cstdio>
#include <cstring>
#include <thread>

#include "encoded_records.h"
#include "ending_signals.h"
#include "message_codec.h"
#include "message_framing.h"
#include "network_engine.h"
#include "payloads.h"
#include "random.h"
#include "reply_allocator.h"
#include "request_handler.h"
#include "rtree_nearest.h"
#include "server_settings.h"
#include "settings_reader.h"
#include "socket_util.h"
#include "town_build.h"

int main() {
    if (!net::StartEndingSignals()) return 1;
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    ReadSettings();
    town::BuildTown();
    StartWinSock();
    // As the server: the counter echoed, its allocator settings.
    wire::MessageCodec::Instance().SetAutoIncrement(false);
    net::SetAllocatorForReplies();

    const ServerSettings& settings = Settings();
    const object::ServerScene& town = town::Town();
    const std::unique_ptr<town_bench::Rtree> tree = town_bench::BuildRtree(town);
    const net::EncodedRecords records(town.GetAllObjects());
    const net::RequestHandler handler(town::DemoScene(), town, settings.objectsLimit);
    const int32_t limit = settings.objectsLimit;

    net::EngineOptions options;
    options.listenAddress = settings.listenAddress;
    options.pingMin = settings.pingMin;
    options.pingMax = settings.pingMax;
    options.replyThreads = settings.replyThreads;
    options.networkThreads = settings.networkThreads;
    options.memoryBudget = size_t{settings.memoryBudgetMiB} << 20;
    options.drawRandom = [] { return town::TownRandom().Next(); };
    options.replyBound = [&handler](std::span<const uint8_t> message) { return handler.ReplyBound(message); };
    net::NetworkEngine engine(options, [&](const net::Query& q, size_t maxReplyBytes, net::ReplyBytes& reply) {
        const auto message = wire::ParseMessage(q.message);
        if (!message || message->header.Type() != wire::MessageType::Area)
            return handler.HandleQuery(q, maxReplyBytes, reply);
        wire::ByteReader in(message->payload);
        const wire::PointRadius p = wire::PointRadius::Read(in);
        thread_local std::vector<town_bench::Found> found;
        town_bench::NearestByRtree(*tree, p.x, p.y, p.z, p.radius, limit, found);
        const size_t payload = wire::kCountSize + found.size() * wire::ObjectRecord::kSize;
        if (wire::MessageHeader::kSize + payload > maxReplyBytes) return net::QueryResult{uint32_t(payload), true};
        reply.resize(wire::MessageHeader::kSize + payload);
        wire::ByteWriter w(reply);
        wire::MessageHeader h;
        h.counter = wire::MessageCodec::Instance().TakeSendCounter();
        h.length = uint32_t(payload + 1);
        h.type = message->header.type;
        h.Write(w);
        w.U32(uint32_t(found.size()));
        uint8_t* at = reply.data() + w.Position();
        for (const town_bench::Found& f : found) {
            std::memcpy(at, records.Record(f.index), wire::ObjectRecord::kSize);
            at += wire::ObjectRecord::kSize;
        }
        return net::QueryResult{uint32_t(payload), false};
    });
    net::OnEndingSignal([&engine] { engine.Stop(); });
    std::thread replies([&engine] { engine.ReplyLoop(); });
    if (engine.Listen()) {
        std::printf("Listening on port %u\n", unsigned{engine.Port()});
        engine.RunNetworkLoop();
    }
    engine.Stop();
    replies.join();
    net::FinishEndingSignals();
    return 0;
}
