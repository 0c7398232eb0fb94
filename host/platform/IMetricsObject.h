#pragma once
// Marker for the objects that MetricsHandler keeps alive for the whole run.

namespace qv {

class IMetricsObject {
public:
    virtual ~IMetricsObject() = default;
};

} // namespace qv
