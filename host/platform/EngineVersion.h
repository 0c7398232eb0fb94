#pragma once
#include <string>

namespace qv {

// The engine version a content file was exported with.
struct EngineVersion {
    std::string Comment;
    int VersionMajor = 0;
    int VersionMinor = 0;
    int Fix = 0;
};

} // namespace qv
