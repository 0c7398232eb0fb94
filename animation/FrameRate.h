#pragma once
namespace qv {

enum class FrameRate : int { FPS30 = 30, FPS60 = 60 };

} // namespace qv
