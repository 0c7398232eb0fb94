/*
 * Holds the installed kit in a function-local static, so Get's raw pointer lasts only while
 * something owns that kit.
 */
#include "characters/dovina/DovinaPlatform.h"

namespace qv {
namespace {

std::shared_ptr<IDovinaPlatform>& Installed() {
    static std::shared_ptr<IDovinaPlatform> platform;
    return platform;
}

} // namespace

void DovinaPlatform::Install(std::shared_ptr<IDovinaPlatform> platform) { Installed() = std::move(platform); }

IDovinaPlatform* DovinaPlatform::Get() { return Installed().get(); }

} // namespace qv
