/*
 * Finds the device's locale and derives from it a language code and a SystemLanguage number.
 * GetUserLocale is the common source: on a desktop it goes through DesktopLocale and
 * LocaleFromPosix, elsewhere it asks the activity. GetUserLanguage and GetSystemLanguage both
 * start from its answer and hand it to LanguageOf and SystemLanguageOf, which work on their
 * argument alone. The locale is not cached, so each call reads the environment or the activity
 * again.
 */
#include "host/platform/UserLanguage.h"

#include "host/platform/IMainActivity.h"
#include "host/platform/RuntimePlatform.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdlib>
#include <map>

namespace qv {

std::string SystemLanguageName(SystemLanguage language) {
    // The enumerator's value is the index, so this table must keep the exact order of
    // SystemLanguage and grow with it. An out-of-range value, including a negative one that wraps
    // in the cast, reads as "Unknown".
    static constexpr std::array<const char*, 43> names = {
        "Afrikaans",  "Arabic",     "Basque",        "Belarusian", "Bulgarian", "Catalan",  "Chinese",
        "Czech",      "Danish",     "Dutch",         "English",    "Estonian",  "Faroese",  "Finnish",
        "French",     "German",     "Greek",         "Hebrew",     "Hungarian", "Icelandic", "Indonesian",
        "Italian",    "Japanese",   "Korean",        "Latvian",    "Lithuanian", "Norwegian", "Polish",
        "Portuguese", "Romanian",   "Russian",       "SerboCroatian", "Slovak", "Slovenian", "Spanish",
        "Swedish",    "Thai",       "Turkish",       "Ukrainian",  "Vietnamese", "ChineseSimplified",
        "ChineseTraditional", "Unknown"};
    const auto index = static_cast<std::size_t>(language);
    return index < names.size() ? names[index] : "Unknown";
}

namespace {

bool AllLetters(const std::string& text) {
    // The unsigned char parameter matters: isalpha is undefined for negative char values, which
    // UTF-8 bytes can be. An empty text passes, so callers check the length first.
    return std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isalpha(c) != 0; });
}

bool AllLettersOrDigits(const std::string& text) {
    return std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isalnum(c) != 0; });
}

std::string Lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

bool IsDesktop(RuntimePlatform platform) {
    return platform != RuntimePlatform::Android && platform != RuntimePlatform::IPhonePlayer;
}

} // namespace

std::optional<std::string> UserLanguage::LocaleFromPosix(const std::string& posixLocale) {
    // Drops the codeset and the modifier, so "C.UTF-8" is recognised as "C" on the next line and
    // "de_DE@euro" goes on as "de_DE".
    std::string name = posixLocale.substr(0, posixLocale.find_first_of(".@"));
    if (name.empty() || name == "C" || name == "POSIX") return std::nullopt;
    std::replace(name.begin(), name.end(), '_', '-');
    const auto dash = name.find('-');
    const std::string language = name.substr(0, dash);
    // Only the first dash splits. "zh_Hant_TW" gives the region "Hant-TW", whose inner dash fails
    // the letters-and-digits test below, so the whole locale is refused.
    const std::string region = dash == std::string::npos ? std::string() : name.substr(dash + 1);
    // The locale ends up in the page address unescaped: only letters and digits pass.
    if (language.size() < 2 || language.size() > 8 || !AllLetters(language)) return std::nullopt;
    if (dash == std::string::npos) return Lower(language);
    if (region.size() < 2 || region.size() > 8 || !AllLettersOrDigits(region)) return std::nullopt;
    std::string upper = region;
    std::transform(upper.begin(), upper.end(), upper.begin(), [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    // Normalises the case whatever the input had: "PT_br" becomes "pt-BR".
    return Lower(language) + "-" + upper;
}

std::optional<std::string> UserLanguage::DesktopLocale() {
    for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = std::getenv(variable);
        // A variable set to an empty string counts as unset. The first one with text ends the
        // search even if its value is refused: LC_ALL=C with LANG=de_DE.UTF-8 gives none, and
        // GetUserLocale then answers "en-US".
        if (!value || !*value) continue;
        // The first variable that is set decides, as it does for the session's programs.
        return LocaleFromPosix(value);
    }
    return std::nullopt;
}

std::string UserLanguage::GetUserLocale() {
    // CurrentPlatform is the constant LinuxPlayer, so this branch is the one taken; the activity
    // below serves the two phone platforms, and a null activity also falls back to "en-US".
    if (IsDesktop(CurrentPlatform())) return DesktopLocale().value_or("en-US");
    IMainActivity* activity = IMainActivity::Current();
    return activity ? activity->GetUserLocale() : "en-US";
}

// The case is kept as given: "pt-BR" gives "pt" and "DE" stays "DE". Callers that compare codes
// must lower them first, as SystemLanguageOf does.
std::string UserLanguage::LanguageOf(const std::optional<std::string>& locale) {
    if (!locale || locale->empty()) return "en";
    const auto dash = locale->find('-');
    return dash == std::string::npos ? *locale : locale->substr(0, dash);
}

std::string UserLanguage::GetUserLanguage() { return LanguageOf(GetUserLocale()); }

SystemLanguage UserLanguage::SystemLanguageOf(const std::string& locale) {
    // Keyed by lower-case language code alone. Several codes share a language: "iw" and "he", "in"
    // and "id", or "no", "nb" and "nn". Chinese is left out because its script or region decides;
    // the code below handles it.
    static const std::map<std::string, SystemLanguage> byCode = {
        {"af", SystemLanguage::Afrikaans},  {"ar", SystemLanguage::Arabic},     {"eu", SystemLanguage::Basque},
        {"be", SystemLanguage::Belarusian}, {"bg", SystemLanguage::Bulgarian},  {"ca", SystemLanguage::Catalan},
        {"cs", SystemLanguage::Czech},      {"da", SystemLanguage::Danish},     {"nl", SystemLanguage::Dutch},
        {"en", SystemLanguage::English},    {"et", SystemLanguage::Estonian},   {"fo", SystemLanguage::Faroese},
        {"fi", SystemLanguage::Finnish},    {"fr", SystemLanguage::French},     {"de", SystemLanguage::German},
        {"el", SystemLanguage::Greek},      {"he", SystemLanguage::Hebrew},     {"iw", SystemLanguage::Hebrew},
        {"hu", SystemLanguage::Hungarian},  {"is", SystemLanguage::Icelandic},  {"id", SystemLanguage::Indonesian},
        {"in", SystemLanguage::Indonesian}, {"it", SystemLanguage::Italian},    {"ja", SystemLanguage::Japanese},
        {"ko", SystemLanguage::Korean},     {"lv", SystemLanguage::Latvian},    {"lt", SystemLanguage::Lithuanian},
        {"no", SystemLanguage::Norwegian},  {"nb", SystemLanguage::Norwegian},  {"nn", SystemLanguage::Norwegian},
        {"pl", SystemLanguage::Polish},     {"pt", SystemLanguage::Portuguese}, {"ro", SystemLanguage::Romanian},
        {"ru", SystemLanguage::Russian},    {"sh", SystemLanguage::SerboCroatian}, {"sr", SystemLanguage::SerboCroatian},
        {"hr", SystemLanguage::SerboCroatian}, {"bs", SystemLanguage::SerboCroatian}, {"sk", SystemLanguage::Slovak},
        {"sl", SystemLanguage::Slovenian},  {"es", SystemLanguage::Spanish},    {"sv", SystemLanguage::Swedish},
        {"th", SystemLanguage::Thai},       {"tr", SystemLanguage::Turkish},    {"uk", SystemLanguage::Ukrainian},
        {"vi", SystemLanguage::Vietnamese},
    };
    const std::string lower = Lower(locale);
    const auto dash = lower.find('-');
    const std::string language = lower.substr(0, dash);
    if (language == "zh") {
        const std::string rest = dash == std::string::npos ? std::string() : lower.substr(dash + 1);
        // Scripts are matched as prefixes because a region may follow: "zh-Hans-SG" leaves
        // "hans-sg", which is Simplified. Regions must match whole. Script and region are
        // alternatives here, so "zh-TW" is Traditional without naming a script, while a bare "zh"
        // stays plain Chinese.
        if (rest.starts_with("hans") || rest == "cn" || rest == "sg") return SystemLanguage::ChineseSimplified;
        if (rest.starts_with("hant") || rest == "tw" || rest == "hk" || rest == "mo") return SystemLanguage::ChineseTraditional;
        return SystemLanguage::Chinese;
    }
    const auto it = byCode.find(language);
    return it == byCode.end() ? SystemLanguage::Unknown : it->second;
}

SystemLanguage UserLanguage::GetSystemLanguage() { return SystemLanguageOf(GetUserLocale()); }

} // namespace qv
