// The desktop services behind the host's page calls: starting helper programs without a shell,
// the clipboard, opening web addresses, the device locale and language, screen orientations.
#include "host/platform/ChildProcess.h"
#include "host/screen/INativeScreenSize.h"
#include "host/platform/IUrlOpener.h"
#include "host/platform/LinuxClipboard.h"
#include "host/platform/LinuxUrlOpener.h"
#include "host/screen/NativeScreenUtils.h"
#include "host/screen/ScreenOrientationHelper.h"
#include "host/platform/UserLanguage.h"

#include "ScopedEnv.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>
#include <unistd.h>

namespace qv {
namespace {

namespace fs = std::filesystem;

using testing_support::ScopedEnv;

std::string Read(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

class TempFolder {
public:
    TempFolder() : path_(fs::temp_directory_path() / ("qv-hostcalls-" + std::to_string(::getpid()) + "-" +
                                                      std::to_string(counter_++))) {
        fs::remove_all(path_);
        fs::create_directories(path_);
    }
    ~TempFolder() {
        std::error_code ec;
        fs::remove_all(path_, ec);
    }
    const fs::path& Path() const { return path_; }
    // An executable script that writes each of its arguments on a line of `out`.
    std::string Recorder(const std::string& name, const fs::path& out) const {
        const fs::path script = path_ / name;
        std::ofstream(script) << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > '" << out.string() << "'\n";
        fs::permissions(script, fs::perms::owner_all);
        return script.string();
    }

private:
    static inline int counter_ = 0;
    fs::path path_;
};

template <class F>
bool Eventually(F done) {
    // Helper programs start slowly on a busy machine: the bound is generous.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (std::chrono::steady_clock::now() < deadline) {
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return done();
}

// ---- helper programs -----------------------------------------------------------------------

TEST(ChildProcessTest, FindsProgramsOnlyInAbsolutePathFolders) {
    TempFolder folder;
    const fs::path program = folder.Path() / "qv-probe";
    std::ofstream(program) << "#!/bin/sh\n";
    fs::permissions(program, fs::perms::owner_all);
    {
        ScopedEnv path("PATH", ("relative:" + folder.Path().string() + ":/bin").c_str());
        EXPECT_EQ(ChildProcess::FindOnPath("qv-probe"), program.string());
        EXPECT_EQ(ChildProcess::FindOnPath("qv-missing-program"), std::nullopt);
        EXPECT_EQ(ChildProcess::FindOnPath("../qv-probe"), std::nullopt) << "a name, not a path";
        EXPECT_EQ(ChildProcess::FindOnPath(""), std::nullopt);
    }
    const fs::path previous = fs::current_path();
    fs::current_path(folder.Path());
    {
        ScopedEnv path("PATH", ".:/bin");
        EXPECT_EQ(ChildProcess::FindOnPath("qv-probe"), std::nullopt) << "the working folder is never searched";
    }
    fs::current_path(previous);
}

TEST(ChildProcessTest, ArgumentsAndInputArriveAsGivenWithoutAShell) {
    TempFolder folder;
    const fs::path out = folder.Path() / "args.txt";
    const std::string recorder = folder.Recorder("rec", out);
    const std::string tricky = "a b; touch " + (folder.Path() / "pwned").string() + " $(id) `id` \"q\" 'x'";
    const pid_t pid = ChildProcess::Start({recorder, tricky, "--second"});
    EXPECT_EQ(ChildProcess::Wait(pid, std::chrono::seconds(5)), 0);
    EXPECT_EQ(Read(out), tricky + "\n--second\n");
    EXPECT_FALSE(fs::exists(folder.Path() / "pwned"));

    const auto tee = ChildProcess::FindOnPath("tee");
    ASSERT_TRUE(tee);
    const std::string input(300000, 'z'); // more than a socket buffer holds
    const pid_t teePid = ChildProcess::Start({*tee, (folder.Path() / "in.txt").string()}, input);
    EXPECT_EQ(ChildProcess::Wait(teePid, std::chrono::seconds(5)), 0);
    EXPECT_EQ(Read(folder.Path() / "in.txt"), input);

    EXPECT_THROW(ChildProcess::Start({"tee"}), std::system_error) << "a bare name is not started";
    EXPECT_THROW(ChildProcess::Start({(folder.Path() / "none").string()}), std::system_error);
}

TEST(ChildProcessTest, AProgramThatDoesNotEndInTimeIsKilled) {
    const auto sleep = ChildProcess::FindOnPath("sleep");
    ASSERT_TRUE(sleep);
    const pid_t pid = ChildProcess::Start({*sleep, "30"});
    EXPECT_EQ(ChildProcess::Poll(pid), std::nullopt);
    EXPECT_EQ(ChildProcess::Wait(pid, std::chrono::milliseconds(50)), std::nullopt);
    EXPECT_NE(::kill(pid, 0), 0) << "killed and reaped";
}

// ---- clipboard -----------------------------------------------------------------------------

TEST(LinuxClipboardTest, ThePickedProgramGetsTheTextOnItsInput) {
    TempFolder folder;
    const auto tee = ChildProcess::FindOnPath("tee");
    ASSERT_TRUE(tee);
    const fs::path out = folder.Path() / "clip.txt";
    LinuxClipboard clipboard({*tee, out.string()});
    const std::string text = "first line\nsecond \xe2\x9c\x93 line\n";
    clipboard.SetText(text);
    EXPECT_EQ(Read(out), text);
    EXPECT_EQ(clipboard.Text(), text);
}

TEST(LinuxClipboardTest, WithoutADesktopClipboardTheTextStaysInTheProgramAndTheFailureIsRaised) {
    LinuxClipboard none(std::vector<std::string>{});
    EXPECT_THROW(none.SetText("kept"), ClipboardError);
    EXPECT_EQ(none.Text(), "kept");

    const auto falseProgram = ChildProcess::FindOnPath("false");
    ASSERT_TRUE(falseProgram);
    LinuxClipboard failing({*falseProgram});
    EXPECT_THROW(failing.SetText("also kept"), ClipboardError);
    EXPECT_EQ(failing.Text(), "also kept");
}

TEST(LinuxClipboardTest, TheSessionDecidesTheProgram) {
    TempFolder folder;
    for (const char* name : {"wl-copy", "xclip"}) {
        std::ofstream(folder.Path() / name) << "#!/bin/sh\n";
        fs::permissions(folder.Path() / name, fs::perms::owner_all);
    }
    ScopedEnv path("PATH", folder.Path().string().c_str());
    {
        ScopedEnv wayland("WAYLAND_DISPLAY", nullptr);
        ScopedEnv display("DISPLAY", nullptr);
        EXPECT_TRUE(LinuxClipboard::SessionCommand().empty()) << "no display, no clipboard";
    }
    {
        ScopedEnv wayland("WAYLAND_DISPLAY", "wayland-0");
        ScopedEnv display("DISPLAY", ":0");
        EXPECT_EQ(LinuxClipboard::SessionCommand(), std::vector<std::string>{(folder.Path() / "wl-copy").string()});
    }
    {
        ScopedEnv wayland("WAYLAND_DISPLAY", nullptr);
        ScopedEnv display("DISPLAY", ":0");
        EXPECT_EQ(LinuxClipboard::SessionCommand(),
                  (std::vector<std::string>{(folder.Path() / "xclip").string(), "-selection", "clipboard", "-in"}));
    }
}

// ---- web addresses -------------------------------------------------------------------------

TEST(UrlOpenerTest, OnlyWellFormedHttpAndHttpsAddressesAreOpenable) {
    const std::pair<const char*, bool> cases[] = {
        {"https://example.com", true},
        {"http://example.com/", true},
        {"HTTPS://Example.COM/path/to?q=1&r=%20#frag", true},
        {"https://example.com:8443/x", true},
        {"http://127.0.0.1:8080", true},
        {"http://[::1]:80/", true},
        {"https://sub-domain.example.co.uk/a_(b)", true},
        {"https://example.com?x", true},
        {"https://example.com/@someone?to=a@b.c", true},
        {"ftp://example.com", false},
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {"data:text/html,hi", false},
        {"mailto:someone@example.com", false},
        {"https:example.com", false},
        {"https://", false},
        {"https:///path", false},
        {"https://user:pass@example.com/", false},
        {"https://example.com@evil.example/", false},
        {"https://exa mple.com", false},
        {"https://example.com/\npath", false},
        {"https://example.com:0/", false},
        {"https://example.com:65536/", false},
        {"https://example.com:/", false},
        {"https://example.com:80a/", false},
        {"https://ex%41mple.com/", false},
        {"https://.example.com/", false},
        {"https://example..com/", false},
        {"https://example.com\\@evil.example", false},
        {"https://b\xc3\xbc" "cher.example/", false},
        {"-https://example.com", false},
        {" https://example.com", false},
        {"", false},
    };
    for (const auto& [address, openable] : cases) EXPECT_EQ(IUrlOpener::IsOpenableAddress(address), openable) << address;
}

TEST(UrlOpenerTest, XdgOpenGetsTheAddressAsItsOnlyArgument) {
    TempFolder folder;
    const fs::path out = folder.Path() / "opened.txt";
    LinuxUrlOpener opener(folder.Recorder("xdg-open", out));
    const std::string address = "https://example.com/$(touch%20x);`id`?a=1&b=2";
    ASSERT_TRUE(opener.OpenUrl(address));
    EXPECT_TRUE(Eventually([&] { return opener.Running() == 0; })) << "reaped without waiting in the call";
    EXPECT_EQ(Read(out), address + "\n");

    fs::remove(out);
    EXPECT_FALSE(opener.OpenUrl("file:///etc/passwd"));
    EXPECT_FALSE(opener.OpenUrl("--help"));
    EXPECT_EQ(opener.Running(), 0u);
    EXPECT_FALSE(fs::exists(out)) << "a refused address starts nothing";

    LinuxUrlOpener missing(std::nullopt);
    EXPECT_FALSE(missing.OpenUrl("https://example.com"));
}

// ---- locale and language -------------------------------------------------------------------

TEST(UserLanguageTest, PosixLocalesBecomeLanguageAndRegion) {
    const std::pair<const char*, std::optional<std::string>> cases[] = {
        {"pt_BR.UTF-8", "pt-BR"}, {"de_DE@euro", "de-DE"}, {"de", "de"}, {"en_US", "en-US"},
        {"sr_RS.UTF-8@latin", "sr-RS"}, {"FR_fr", "fr-FR"}, {"es_419", "es-419"},
        {"C", std::nullopt}, {"POSIX", std::nullopt}, {"C.UTF-8", std::nullopt}, {"", std::nullopt},
        {"en_US&x=1", std::nullopt}, {"e", std::nullopt}, {"en_", std::nullopt}, {"1a_BB", std::nullopt},
    };
    for (const auto& [posix, locale] : cases) EXPECT_EQ(UserLanguage::LocaleFromPosix(posix), locale) << posix;
}

TEST(UserLanguageTest, TheSessionLocaleFollowsTheVariablesInOrder) {
    struct Case {
        const char *all, *messages, *lang;
        const char* locale;
        const char* language;
    };
    const Case cases[] = {
        {"de_AT.UTF-8", "fr_FR", "es_ES", "de-AT", "de"},
        {nullptr, "fr_FR", "es_ES", "fr-FR", "fr"},
        {nullptr, nullptr, "pt_BR.UTF-8", "pt-BR", "pt"},
        {"", "", "nl", "nl", "nl"},
        {"C", nullptr, "es_ES", "en-US", "en"},
        {nullptr, nullptr, nullptr, "en-US", "en"},
    };
    for (const auto& c : cases) {
        ScopedEnv all("LC_ALL", c.all);
        ScopedEnv messages("LC_MESSAGES", c.messages);
        ScopedEnv lang("LANG", c.lang);
        EXPECT_EQ(UserLanguage::GetUserLocale(), c.locale) << c.locale;
        EXPECT_EQ(UserLanguage::GetUserLanguage(), c.language) << c.locale;
    }
}

TEST(UserLanguageTest, LanguageIsTheLocaleBeforeItsFirstDash) {
    const std::pair<std::optional<std::string>, std::string> cases[] = {
        {"pt-BR", "pt"}, {"de", "de"}, {"zh-Hant-TW", "zh"}, {std::nullopt, "en"}, {"", "en"}};
    for (const auto& [locale, language] : cases) EXPECT_EQ(UserLanguage::LanguageOf(locale), language);
}

TEST(UserLanguageTest, SystemLanguagesByNumberAndByLocale) {
    EXPECT_EQ(SystemLanguageName(SystemLanguage::Afrikaans), "Afrikaans");
    EXPECT_EQ(SystemLanguageName(static_cast<SystemLanguage>(10)), "English");
    EXPECT_EQ(SystemLanguageName(static_cast<SystemLanguage>(31)), "SerboCroatian");
    EXPECT_EQ(SystemLanguageName(static_cast<SystemLanguage>(40)), "ChineseSimplified");
    EXPECT_EQ(SystemLanguageName(static_cast<SystemLanguage>(42)), "Unknown");
    const std::pair<const char*, SystemLanguage> cases[] = {
        {"en-US", SystemLanguage::English},       {"pt-BR", SystemLanguage::Portuguese},
        {"zh", SystemLanguage::Chinese},          {"zh-CN", SystemLanguage::ChineseSimplified},
        {"zh-HANS", SystemLanguage::ChineseSimplified}, {"zh-TW", SystemLanguage::ChineseTraditional},
        {"zh-HK", SystemLanguage::ChineseTraditional}, {"nn-NO", SystemLanguage::Norwegian},
        {"hr-HR", SystemLanguage::SerboCroatian}, {"he-IL", SystemLanguage::Hebrew},
        {"iw", SystemLanguage::Hebrew},           {"eu-ES", SystemLanguage::Basque},
        {"fo", SystemLanguage::Faroese},          {"sw-KE", SystemLanguage::Unknown},
    };
    for (const auto& [locale, language] : cases) EXPECT_EQ(UserLanguage::SystemLanguageOf(locale), language) << locale;
}

// ---- orientations --------------------------------------------------------------------------

TEST(ScreenOrientationHelperTest, NamesBothWays) {
    const std::pair<std::optional<std::string>, InternalScreenOrientation> fromText[] = {
        {"portrait", InternalScreenOrientation::Portrait},
        {"Portrait", InternalScreenOrientation::Portrait},
        {"LANDSCAPE_LEFT", InternalScreenOrientation::LandscapeLeft},
        {"landscape_right", InternalScreenOrientation::LandscapeRight},
        {"landscape", InternalScreenOrientation::Unknown},
        {"autorotation", InternalScreenOrientation::Unknown},
        {"", InternalScreenOrientation::Unknown},
        {std::nullopt, InternalScreenOrientation::Unknown},
    };
    for (const auto& [text, orientation] : fromText) {
        EXPECT_EQ(ScreenOrientationHelper::ScreenRotationFromString(text), orientation) << text.value_or("<none>");
    }
    const std::pair<int, const char*> toText[] = {
        {0, "unknown"}, {1, "portrait"}, {2, "landscape_left"}, {3, "landscape_right"}, {4, "unknown"}};
    for (const auto& [value, name] : toText) {
        EXPECT_EQ(ScreenOrientationHelper::GetString(static_cast<InternalScreenOrientation>(value)), name);
    }
}

class SizedScreen : public INativeScreenSize {
public:
    SizedScreen(int w, int h) : w_(w), h_(h) {}
    ScreenData GetSize(bool) override {
        ScreenData d;
        d.pointWidth = d.pixelWidth = w_;
        d.pointHeight = d.pixelHeight = h_;
        d.scaleFactor = 1.f;
        return d;
    }

private:
    int w_, h_;
};

TEST(ScreenOrientationHelperTest, TheCurrentOrientationFollowsTheDisplay) {
    const std::pair<DeviceOrientation, InternalScreenOrientation> cases[] = {
        {DeviceOrientation::Portrait, InternalScreenOrientation::Portrait},
        {DeviceOrientation::PortraitUpsideDown, InternalScreenOrientation::Portrait},
        {DeviceOrientation::LandscapeLeft, InternalScreenOrientation::LandscapeLeft},
        {DeviceOrientation::LandscapeRight, InternalScreenOrientation::LandscapeRight},
        {DeviceOrientation::FaceUp, InternalScreenOrientation::Unknown},
        {DeviceOrientation::Unknown, InternalScreenOrientation::Unknown},
    };
    for (const auto& [device, internal] : cases) EXPECT_EQ(ScreenOrientationHelper::FromDeviceOrientation(device), internal);

    NativeScreenUtils::SetProvider(std::make_unique<SizedScreen>(1080, 1920));
    EXPECT_EQ(ScreenOrientationHelper::GetCurrentScreenOrientation(), InternalScreenOrientation::Portrait);
    NativeScreenUtils::SetProvider(std::make_unique<SizedScreen>(1920, 1080));
    EXPECT_EQ(ScreenOrientationHelper::GetCurrentScreenOrientation(), InternalScreenOrientation::LandscapeLeft);
    NativeScreenUtils::SetProvider(nullptr);
}

} // namespace
} // namespace qv
