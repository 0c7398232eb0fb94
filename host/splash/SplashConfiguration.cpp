/*
 * Turns the splash configuration's JSON text into a SplashLook. Load resolves the resource path,
 * reads the text and hands it to Parse, which picks one platform's object and passes its members
 * to the small readers. A reader writes its field only after its check has passed, so whatever is
 * reported as wrong keeps the default that SplashLook started with, and the remaining members are
 * still read.
 */
#include "host/splash/SplashConfiguration.h"

#include "host/platform/CrashHelp.h"

#include "engine/Json.h"
#include "engine/Resources.h"
#include "engine/JsonParse.h"

namespace qv {

namespace {

constexpr const char* TAG = "SplashConfiguration";

void Problem(const std::string& text) { CrashHelp::Report(TAG, text); }

void ReadColor(const engine::Json& object, const std::string& where, const char* key, engine::Color& out) {
    const auto it = object.find(key);
    if (it == object.end()) {
        Problem(where + " has no \"" + key + "\"");
        return;
    }
    // The size is checked before any indexing, and the loop stops at the first bad element.
    // Elements must be JSON integers, so 255.0 is refused although its value is in range.
    bool ok = it->is_array() && it->size() == 3;
    for (std::size_t i = 0; ok && i < 3; ++i) {
        const engine::Json& v = (*it)[i];
        ok = v.is_number_integer() && v.get<long long>() >= 0 && v.get<long long>() <= 255;
    }
    if (!ok) {
        Problem(where + "." + key + " is not three integers from 0 to 255: " + it->dump());
        return;
    }
    // Maps 0..255 to 0..1: [255, 128, 0] becomes about (1, 0.502, 0), with alpha fixed at 1.
    out = {static_cast<float>((*it)[0].get<int>()) / 255.0f, static_cast<float>((*it)[1].get<int>()) / 255.0f,
           static_cast<float>((*it)[2].get<int>()) / 255.0f, 1.0f};
}

void ReadNumber(const engine::Json& object, const std::string& where, const char* key, float& out) {
    const auto it = object.find(key);
    if (it == object.end() || !it->is_number()) {
        // The value is dumped only when the member exists, since the end iterator must not be
        // dereferenced.
        Problem(where + "." + key + (it == object.end() ? " is missing" : " is not a number: " + it->dump()));
        return;
    }
    out = it->get<float>();
}

void ReadLogoSize(const engine::Json& object, const std::string& where, const char* key, SplashLook& look) {
    const auto it = object.find(key);
    if (it == object.end() || !it->is_object()) {
        Problem(where + "." + key + (it == object.end() ? " is missing" : " is not an object"));
        return;
    }
    // The two numbers are read independently, so a bad bias does not lose the size. The extended
    // name makes a report read like "iOS.phone.mipmapBias".
    ReadNumber(*it, where + "." + key, "mipmapBias", look.mipmapBias);
    ReadNumber(*it, where + "." + key, "size", look.size);
}

void ReadSprite(const engine::Json& object, const std::string& where, const char* key, std::string& out) {
    const auto it = object.find(key);
    if (it == object.end() || !it->is_string()) {
        Problem(where + "." + key + (it == object.end() ? " is missing" : " is not a text"));
        return;
    }
    out = it->get<std::string>();
}

} // namespace

std::string SplashConfiguration::ResourcePath(const std::string& imageResourcesPath) {
    // The empty test must come first, because back() on an empty string is undefined. "Look/"
    // gives "Look/SplashConfiguration", while "Look/Other" is returned unchanged.
    if (imageResourcesPath.empty() || imageResourcesPath.back() == '/') return imageResourcesPath + FILE_NAME;
    return imageResourcesPath;
}

SplashLook SplashConfiguration::Parse(std::string_view text, RuntimePlatform platform, bool isTablet) {
    SplashLook look;
    const engine::Json root = engine::ParseJson(text.begin(), text.end(), false);
    // Valid JSON that is not an object, such as an array, takes the same way out as unreadable
    // text.
    if (root.is_discarded() || !root.is_object()) {
        Problem("the splash configuration is not a JSON object; the default look is used");
        return look;
    }
    bool mobile = true;
    const char* name = nullptr;
    switch (platform) {
    case RuntimePlatform::Android: name = "Android"; break;
    case RuntimePlatform::IPhonePlayer: name = "iOS"; break;
    case RuntimePlatform::WindowsPlayer:
    case RuntimePlatform::WindowsEditor:
    case RuntimePlatform::OSXPlayer:
    case RuntimePlatform::OSXEditor:
    // Linux is a desktop here, as everywhere in the host.
    case RuntimePlatform::LinuxPlayer:
    case RuntimePlatform::LinuxEditor:
        name = "Desktop";
        mobile = false;
        break;
    }
    // A platform the switch does not list gets the default look without a report; name is null
    // then and must not reach find.
    if (!name) return look;
    const auto it = root.find(name);
    if (it == root.end() || !it->is_object()) {
        Problem(std::string("the splash configuration has no \"") + name + "\" object; the default look is used");
        return look;
    }
    const engine::Json& object = *it;
    ReadColor(object, name, "Color01", look.color01);
    ReadColor(object, name, "Color02", look.color02);
    if (mobile) {
        // isTablet matters only here; the desktop branch reads "default" whatever its value.
        ReadLogoSize(object, name, isTablet ? "tablet" : "phone", look);
        ReadSprite(object, name, "2x", look.logoSprite);
    } else {
        ReadSprite(object, name, "1x", look.logoSprite);
        ReadLogoSize(object, name, "default", look);
    }
    return look;
}

SplashLook SplashConfiguration::Load(const BuildSetting& setting, RuntimePlatform platform, bool isTablet) {
    const std::string path = ResourcePath(setting.ImageResourcesPath);
    const auto text = engine::Resources::LoadText(path);
    if (!text) {
        Problem("no splash configuration at \"" + path + "\"; the default look is used");
        return {};
    }
    return Parse(*text, platform, isTablet);
}

} // namespace qv
