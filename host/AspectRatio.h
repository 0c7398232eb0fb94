#pragma once

namespace qv {

// Aspect ratio of a recorded film; Free follows the screen.
enum class AspectRatio { Free, w4h3, w3h2, w16h10, w16h9 };

} // namespace qv
