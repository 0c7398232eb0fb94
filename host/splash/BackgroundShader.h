#pragma once

namespace qv {

// Background shader mode of the creator and of manuscripts.
enum class BackgroundShader { OverlayShader = 0, ScreenShader = 1, SolidShader = 2 };

} // namespace qv
