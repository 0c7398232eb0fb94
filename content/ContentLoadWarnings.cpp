#include "content/ContentLoadWarnings.h"

#include "engine/Log.h"

namespace qv {
namespace {

ContentLoadWarnings::Listener& TheListener() {
    static ContentLoadWarnings::Listener listener;
    return listener;
}

} // namespace

void ContentLoadWarnings::SetListener(Listener listener) { TheListener() = std::move(listener); }

bool ContentLoadWarnings::HasListener() { return static_cast<bool>(TheListener()); }

void ContentLoadWarnings::Report(const std::string& message) {
    engine::Log::Error(message);
    // A copy: the listener may replace itself while it runs.
    if (const Listener listener = TheListener()) listener(message);
}

} // namespace qv
