#pragma once
// Owns the metrics objects (the lifecycle bridge) for as long as the host lives.
#include "host/platform/IMetricsObject.h"

#include <cstddef>
#include <memory>
#include <vector>

namespace qv {

class MetricsHandler {
public:
    // Appends; a null handler is ignored.
    void AddHandler(std::unique_ptr<IMetricsObject> handler);
    std::size_t HandlerCount() const { return handlers_.size(); }
    IMetricsObject* Handler(std::size_t index) const { return handlers_.at(index).get(); }

private:
    std::vector<std::unique_ptr<IMetricsObject>> handlers_;
};

} // namespace qv
