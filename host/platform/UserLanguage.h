#pragma once
// The device's locale and language. A phone reports its locale through the Android activity; on
// the Linux desktop the device is this machine, whose locale is the session's (LC_ALL, then
// LC_MESSAGES, then LANG). "en-US" when neither gives one.
#include "host/platform/SystemLanguage.h"

#include <optional>
#include <string>

namespace qv {

class UserLanguage {
public:
    // "pt-BR", "de", ...
    static std::string GetUserLocale();
    // The locale up to its first "-"; the whole locale without one; "en" without a locale.
    static std::string GetUserLanguage();
    static std::string LanguageOf(const std::optional<std::string>& locale);

    // The system language of the device's locale.
    static SystemLanguage GetSystemLanguage();
    static SystemLanguage SystemLanguageOf(const std::string& locale);

    // The session's locale as "ll" or "ll-RR"; none for "C", "POSIX", an empty or malformed one.
    static std::optional<std::string> DesktopLocale();
    // "pt_BR.UTF-8@euro" -> "pt-BR"; none for "C", "POSIX" and texts that are no locale name.
    static std::optional<std::string> LocaleFromPosix(const std::string& posixLocale);
};

} // namespace qv
