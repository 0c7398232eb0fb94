#pragma once

namespace qv {

// Compressed texture format family of a build.
enum class TextureFlavor { ETC1 = 1, ASTC = 2, PVRTC = 3, ETC2 = 4 };

} // namespace qv
