#pragma once
#include <memory>
#include <string>
#include <vector>

#include <prometheus/collectable.h>
#include <prometheus/metric_family.h>

#include "server_metrics.h"

namespace metrics {

// Every family the endpoint shows, read from the counts at this moment.
std::vector<prometheus::MetricFamily> Exposition(const ServerMetrics& metrics);

// The same in the text format Prometheus scrapes.
std::string ExpositionText(const ServerMetrics& metrics);

// What the exposer asks on each scrape.
class MetricsCollectable : public prometheus::Collectable {
public:
    explicit MetricsCollectable(const ServerMetrics& metrics) : metrics_(metrics) {}
    std::vector<prometheus::MetricFamily> Collect() const override { return Exposition(metrics_); }

private:
    const ServerMetrics& metrics_;
};

}  // namespace metrics
