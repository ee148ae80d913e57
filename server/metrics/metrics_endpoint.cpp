#include "metrics_endpoint.h"

#include <arpa/inet.h>

#include <exception>

#include <prometheus/exposer.h>

#include "metrics_exposition.h"

namespace metrics {

namespace {

// Scrapes come from one or two Prometheus servers; a second thread keeps one
// slow scraper from holding up the other.
constexpr size_t kExposerThreads = 2;

}  // namespace

std::unique_ptr<MetricsEndpoint> MetricsEndpoint::Start(const sockaddr_in& address, const ServerMetrics& metrics,
                                                        std::string& error) {
    char ip[INET_ADDRSTRLEN] = {};
    inet_ntop(AF_INET, &address.sin_addr, ip, sizeof ip);
    const std::string bind = std::string(ip) + ":" + std::to_string(ntohs(address.sin_port));
    std::unique_ptr<MetricsEndpoint> endpoint(new MetricsEndpoint());
    try {
        endpoint->exposer_ = std::make_unique<prometheus::Exposer>(bind, kExposerThreads);
    } catch (const std::exception& e) {
        error = "could not listen on " + bind + " (" + e.what() + ")";
        return nullptr;
    }
    const std::vector<int> ports = endpoint->exposer_->GetListeningPorts();
    endpoint->port_ = ports.empty() ? ntohs(address.sin_port) : static_cast<uint16_t>(ports.front());
    endpoint->collectable_ = std::make_shared<MetricsCollectable>(metrics);
    endpoint->exposer_->RegisterCollectable(endpoint->collectable_);
    return endpoint;
}

MetricsEndpoint::~MetricsEndpoint() {
    // The exposer's threads stop before the collectable they call goes.
    exposer_.reset();
}

}  // namespace metrics
