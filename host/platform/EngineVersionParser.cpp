/*
 * Stores the first three ASCII digits it is fed as major, minor and fix, moving on one state per
 * digit until Done ignores the rest.
 */
#include "host/platform/EngineVersionParser.h"

namespace qv {

void EngineVersionParser::Feed(char c) {
    if (state_ == VersionState::Done || c < '0' || c > '9') return;
    int digit = c - '0';
    switch (state_) {
    case VersionState::SettingMajor:
        version_.VersionMajor = digit;
        state_ = VersionState::SettingMinor;
        break;
    case VersionState::SettingMinor:
        version_.VersionMinor = digit;
        state_ = VersionState::SettingFix;
        break;
    case VersionState::SettingFix:
        version_.Fix = digit;
        state_ = VersionState::Done;
        break;
    case VersionState::Done: break;
    }
}

EngineVersion EngineVersionParser::Parse(std::string_view text) {
    EngineVersionParser parser;
    // Fields that no digit reaches keep their 0: "4.2" stops in SettingFix and gives 4, 2, 0.
    for (char c : text) parser.Feed(c);
    return parser.Version();
}

} // namespace qv
