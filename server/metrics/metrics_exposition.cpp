/*
 * Turns the tallies of a ServerMetrics into Prometheus metric families and, on request, into
 * scrape text. Exposition fetches the live figures once and then appends one family after another:
 * counts kept per loop are added up by Sum or SummedHistogram, while gauges mostly come from the
 * live and town figures. The tallies are read with relaxed loads while the loops go on counting,
 * so two families of one scrape may differ by a few events. Family names, label names and label
 * values together identify a time series, so changing one starts a new series for whoever queries
 * them.
 */
#include "metrics_exposition.h"

#include <limits>
#include <sstream>

#include <prometheus/text_serializer.h>

namespace metrics {

namespace {

using prometheus::ClientMetric;
using prometheus::MetricFamily;
using prometheus::MetricType;

// Durations are kept in whole nanoseconds and shown in seconds, the base unit Prometheus uses: a
// bound of 2,500,000 ns is shown as 0.0025.
constexpr double kNsPerSecond = 1e9;

// The family starts without samples. Whoever adds them must fill the member that belongs to type,
// since the serializer picks the member to print by the family's type.
MetricFamily Family(std::string name, std::string help, MetricType type) {
    MetricFamily f;
    f.name = std::move(name);
    f.help = std::move(help);
    f.type = type;
    return f;
}

// Fits counters and gauges alone: any type but Counter lands in the gauge member, so histograms
// have to be built by SummedHistogram.
ClientMetric Value(MetricType type, double value, std::vector<ClientMetric::Label> labels = {}) {
    ClientMetric m;
    m.label = std::move(labels);
    if (type == MetricType::Counter)
        m.counter.value = value;
    else
        m.gauge.value = value;
    return m;
}

MetricFamily Single(std::string name, std::string help, MetricType type, double value) {
    MetricFamily f = Family(std::move(name), std::move(help), type);
    f.metric.push_back(Value(type, value));
    return f;
}

// The loops' tallies summed.
template <typename Pick>
uint64_t Sum(const ServerMetrics& m, Pick pick) {
    uint64_t sum = 0;
    // pick must return a reference, which is why the lambdas below spell out "-> auto&": a Tally
    // holds an atomic and cannot be copied.
    for (size_t i = 0; i < m.LoopCount(); ++i) sum += pick(m.Loop(i)).Read();
    return sum;
}

// Adds the same histogram of all loops, bucket by bucket. Cumulative counts may be added directly
// because the loops share the same bounds: {2, 5, 6} and {1, 1, 4} give {3, 6, 10}. Asking loop 0
// for the bounds relies on ServerMetrics making at least one loop.
template <typename Pick>
ClientMetric SummedHistogram(const ServerMetrics& m, Pick pick, std::vector<ClientMetric::Label> labels = {}) {
    std::span<const uint64_t> bounds = pick(m.Loop(0)).BoundsNs();
    // One place more than there are bounds, for the durations beyond the last of them.
    std::vector<uint64_t> cumulative(bounds.size() + 1, 0);
    uint64_t sumNs = 0;
    for (size_t i = 0; i < m.LoopCount(); ++i) {
        Histogram::Reading r = pick(m.Loop(i)).Read();
        for (size_t b = 0; b < cumulative.size(); ++b) cumulative[b] += r.cumulative[b];
        sumNs += r.sumNs;
    }
    ClientMetric c;
    c.label = std::move(labels);
    for (size_t b = 0; b < cumulative.size(); ++b) {
        // The extra place has no bound of its own and becomes the +Inf bucket, which the
        // Prometheus format requires.
        double bound = b < bounds.size() ? static_cast<double>(bounds[b]) / kNsPerSecond
                                         : std::numeric_limits<double>::infinity();
        c.histogram.bucket.push_back({cumulative[b], bound});
    }
    // Taken from the +Inf bucket instead of a separate tally, so the two agree, as the format
    // demands, even when a loop observes a duration during the reading.
    c.histogram.sample_count = cumulative.back();
    c.histogram.sample_sum = static_cast<double>(sumNs) / kNsPerSecond;
    return c;
}

// kind must be below kRequestKinds, because KindName indexes its table without a check.
ClientMetric::Label TypeLabel(size_t kind) {
    return {"type", std::string(KindName(static_cast<RequestKind>(kind)))};
}

}  // namespace

std::vector<MetricFamily> Exposition(const ServerMetrics& m) {
    std::vector<MetricFamily> out;
    // One call serves the connection and memory figures, so they come from the same answer. When
    // no live source was set, the figures are empty: the connections family gets no samples and
    // the memory gauges show 0.
    const LiveFigures live = m.Live();
    const TownFigures& town = m.Town();

    MetricFamily open = Family("town_connections_open", "Client connections open now, by network loop.",
                               MetricType::Gauge);
    // Not summed, unlike the tallies: the loop label shows how evenly the connections are spread.
    for (size_t i = 0; i < live.connectionsPerLoop.size(); ++i)
        open.metric.push_back(
            Value(MetricType::Gauge, static_cast<double>(live.connectionsPerLoop[i]), {{"loop", std::to_string(i)}}));
    out.push_back(std::move(open));
    out.push_back(Single("town_connections_accepted_total", "Client connections accepted since the start.",
                         MetricType::Counter, static_cast<double>(Sum(m, [](auto& l) -> auto& { return l.accepted; }))));

    MetricFamily requests = Family("town_requests_total",
                                   "Requests received, by type; unknown: a type the server does not answer; "
                                   "malformed: a frame of invalid length (its connection is closed).",
                                   MetricType::Counter);
    // Runs over all seven kinds, since unknown and malformed requests are counted too. The arrays
    // read further down have only kAnsweredKinds places, so their loop must stop there.
    for (size_t k = 0; k < kRequestKinds; ++k)
        requests.metric.push_back(Value(
            MetricType::Counter, static_cast<double>(Sum(m, [k](auto& l) -> auto& { return l.requests[k]; })),
            {TypeLabel(k)}));
    out.push_back(std::move(requests));

    MetricFamily replies = Family("town_replies_total", "Replies sent whole, by the type of the request they answer.",
                                  MetricType::Counter);
    MetricFamily bytes = Family("town_reply_bytes_total", "Bytes of the replies sent whole (headers included), by type.",
                                MetricType::Counter);
    MetricFamily compute = Family("town_answer_compute_seconds", "Time to compute an answer, by request type.",
                                  MetricType::Histogram);
    // One pass fills three families with the same type labels. They are moved into out only after
    // it, as a moved-from family could take no more samples.
    for (size_t k = 0; k < kAnsweredKinds; ++k) {
        replies.metric.push_back(Value(
            MetricType::Counter, static_cast<double>(Sum(m, [k](auto& l) -> auto& { return l.replies[k]; })),
            {TypeLabel(k)}));
        bytes.metric.push_back(Value(
            MetricType::Counter, static_cast<double>(Sum(m, [k](auto& l) -> auto& { return l.replyBytes[k]; })),
            {TypeLabel(k)}));
        compute.metric.push_back(SummedHistogram(m, [k](auto& l) -> auto& { return l.compute[k]; }, {TypeLabel(k)}));
    }
    out.push_back(std::move(replies));
    out.push_back(std::move(bytes));
    out.push_back(std::move(compute));

    MetricFamily delay = Family("town_reply_delay_seconds", "Reply delay drawn for each request (the ping).",
                                MetricType::Histogram);
    delay.metric.push_back(SummedHistogram(m, [](auto& l) -> auto& { return l.delay; }));
    out.push_back(std::move(delay));
    MetricFamily late = Family("town_reply_lateness_seconds",
                               "How long after its delay a reply was handed to its socket.", MetricType::Histogram);
    late.metric.push_back(SummedHistogram(m, [](auto& l) -> auto& { return l.lateness; }));
    out.push_back(std::move(late));

    out.push_back(Single("town_memory_held_bytes",
                         "Bytes the clients hold against the memory budget: input, answers in flight, output.",
                         MetricType::Gauge, static_cast<double>(live.heldBytes)));
    out.push_back(Single("town_memory_budget_bytes", "The memory budget all clients share.", MetricType::Gauge,
                         static_cast<double>(live.budgetBytes)));
    MetricFamily closed = Family("town_clients_closed_total",
                                 "Clients the server closed, by reason: memory_budget (the budget was exceeded and "
                                 "it held the most), not_reading (it held its share and took no byte), "
                                 "reply_too_large, invalid_length, out_of_memory (an allocation for it failed).",
                                 MetricType::Counter);
    // A reason that never occurred still gets its sample of 0, so its series exists from the first
    // scrape and a first close shows as an increase.
    for (size_t r = 0; r < kCloseReasons; ++r)
        closed.metric.push_back(
            Value(MetricType::Counter, static_cast<double>(Sum(m, [r](auto& l) -> auto& { return l.closed[r]; })),
                  {{"reason", std::string(ReasonName(static_cast<CloseReason>(r)))}}));
    out.push_back(std::move(closed));
    int64_t paused = 0;
    // A Level is signed, so the loops are added here and not through Sum, which adds unsigned
    // tallies.
    for (size_t i = 0; i < m.LoopCount(); ++i) paused += m.Loop(i).paused.Read();
    out.push_back(Single("town_clients_paused", "Clients whose socket is not read now: they hold their share.",
                         MetricType::Gauge, static_cast<double>(paused)));
    out.push_back(Single("town_client_pauses_total", "Times a client's reading was paused for its share.",
                         MetricType::Counter, static_cast<double>(Sum(m, [](auto& l) -> auto& { return l.pauses; }))));

    out.push_back(Single("town_accept_failures_total", "Accepts that failed.", MetricType::Counter,
                         static_cast<double>(Sum(m, [](auto& l) -> auto& { return l.acceptFailures; }))));
    out.push_back(Single("town_descriptor_exhaustions_total",
                         "Times accepting paused because no file descriptor was left.", MetricType::Counter,
                         static_cast<double>(Sum(m, [](auto& l) -> auto& { return l.descriptorExhaustion; }))));

    out.push_back(Single("town_objects", "Objects in the town.", MetricType::Gauge, static_cast<double>(town.objects)));
    out.push_back(Single("town_nodes", "Spatial nodes of the town.", MetricType::Gauge, static_cast<double>(town.nodes)));
    // A 32-bit seed fits a double exactly, so the value shown can be used to name the same seed
    // again.
    out.push_back(Single("town_seed", "The seed the town was built from.", MetricType::Gauge,
                         static_cast<double>(town.seed)));
    MetricFamily size = Family("town_field_cells", "The field's size in cells, by axis.", MetricType::Gauge);
    size.metric.push_back(Value(MetricType::Gauge, town.width, {{"axis", "width"}}));
    size.metric.push_back(Value(MetricType::Gauge, town.height, {{"axis", "height"}}));
    out.push_back(std::move(size));
    out.push_back(Single("town_build_duration_seconds", "Time the town took to build at start-up.",
                         MetricType::Gauge, town.buildSeconds));
    // This name carries no town prefix because it is the one Prometheus client libraries
    // conventionally use; uptime is the current time less this value.
    out.push_back(Single("process_start_time_seconds", "Start time of the process since the Unix epoch in seconds.",
                         MetricType::Gauge, m.StartTimeSeconds()));
    return out;
}

// Takes a fresh reading on each call and needs no running endpoint.
std::string ExpositionText(const ServerMetrics& metrics) {
    std::ostringstream text;
    prometheus::TextSerializer().Serialize(text, Exposition(metrics));
    return text.str();
}

}  // namespace metrics
