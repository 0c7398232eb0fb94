/*
 * Takes ownership of handlers and keeps null ones out, so a stored entry is not null.
 */
#include "host/platform/MetricsHandler.h"

#include <utility>

namespace qv {

void MetricsHandler::AddHandler(std::unique_ptr<IMetricsObject> handler) {
    if (handler) handlers_.push_back(std::move(handler));
}

} // namespace qv
