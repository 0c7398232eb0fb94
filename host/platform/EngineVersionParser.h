#pragma once
// Reads a version text one character at a time. Each field takes exactly one digit and other
// characters are skipped, so "2019.4.1f1" gives 2, 0, 1.
#include "host/platform/EngineVersion.h"

#include <string_view>

namespace qv {

enum class VersionState { SettingMajor = 0, SettingMinor = 1, SettingFix = 2, Done = 3 };

class EngineVersionParser {
public:
    void Feed(char c);
    VersionState State() const { return state_; }
    const EngineVersion& Version() const { return version_; }

    static EngineVersion Parse(std::string_view text);

private:
    VersionState state_ = VersionState::SettingMajor;
    EngineVersion version_;
};

} // namespace qv
