#pragma once
#include <netinet/in.h>

#include <cstdint>
#include <memory>
#include <string>

#include "server_metrics.h"

namespace prometheus {
class Exposer;
}

namespace metrics {

class MetricsCollectable;

// http://ADDRESS:PORT/metrics, served by the exposer's own threads: a scrape
// reads the counts and never waits for a network loop.
class MetricsEndpoint {
public:
    // Listens at once; nothing and the reason when it cannot. metrics must
    // outlive the endpoint.
    static std::unique_ptr<MetricsEndpoint> Start(const sockaddr_in& address, const ServerMetrics& metrics,
                                                  std::string& error);
    ~MetricsEndpoint();
    MetricsEndpoint(const MetricsEndpoint&) = delete;
    MetricsEndpoint& operator=(const MetricsEndpoint&) = delete;

    // The bound port (the one asked for, or the one the system chose for 0).
    uint16_t Port() const { return port_; }

private:
    MetricsEndpoint() = default;
    std::shared_ptr<MetricsCollectable> collectable_;
    std::unique_ptr<prometheus::Exposer> exposer_;
    uint16_t port_ = 0;
};

}  // namespace metrics
