#pragma once

namespace qv {

// Native code configuration of a build; read only by the build pipeline.
enum class NativeCompileOption { Debug = 0, Development = 1, Profile = 2, Release = 3, Master = 4 };

} // namespace qv
