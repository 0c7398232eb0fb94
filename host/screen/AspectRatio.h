#pragma once

namespace qv {

// Aspect ratio of a film; the numbers are stored in documents and sent by the page.
enum class AspectRatio { free = 0, w16h9 = 1, w9h16 = 2, w3h4 = 3, w1h1 = 4 };

} // namespace qv
