// The page address's query string, its escaping and the device rules behind its values.
#include "host/startup/MainView.h"
#include "host/startup/UserInterface.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace qv {
namespace {

// Splits a query into pairs without undoing the escapes, so tests see the text as built. For
// "?a=1&b" it cuts at index 4 and at the end, giving a with 1 and b with an empty value. The query
// must not be empty, since front() needs a character.
std::vector<std::pair<std::string, std::string>> Pairs(const std::string& query) {
    std::vector<std::pair<std::string, std::string>> pairs;
    EXPECT_EQ(query.front(), '?');
    std::size_t start = 1;
    // The test is <= and not <: a trailing & leaves start equal to the size, and the extra empty
    // pair then shows up in the comparison.
    while (start <= query.size()) {
        std::size_t end = query.find('&', start);
        if (end == std::string::npos) end = query.size();
        const std::string pair = query.substr(start, end - start);
        const auto eq = pair.find('=');
        pairs.emplace_back(pair.substr(0, eq), eq == std::string::npos ? "" : pair.substr(eq + 1));
        start = end + 1;
    }
    return pairs;
}

// Each call returns a fresh copy, so tests can change single fields. The model and system names
// hold spaces and a slash, which need escaping.
PageQueryFacts SampleFacts() {
    PageQueryFacts f;
    f.appVersion = "1.3.0";
    f.buildVersion = "77";
    f.environment = "staging";
    f.deviceModel = "Pixel 4 XL";
    f.deviceOs = "Android OS 13 / API-33";
    f.bundleId = "com.quorvane.testbuild";
    f.appName = "Quorvane Studio";
    f.platform = RuntimePlatform::Android;
    f.isChromebook = false;
    f.locale = "pt-BR";
    f.loadTimeMS = 1234;
    return f;
}

TEST(PageAddress, HasTheEighteenPairsInOrder) {
    const std::string query = UserInterface::BuildQueryString(SampleFacts());
    EXPECT_EQ(query.rfind("?appVersion=", 0), 0u);
    // Comparing the whole list fixes names, order and count together. SampleFacts sets no device
    // id, so deviceId is expected as a constant, and language is pt because the locale pt-BR is
    // cut at its dash.
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"appVersion", "1.3.0"},
        {"buildVersion", "77"},
        {"environment", "staging"},
        {"deviceModel", "Pixel%204%20XL"},
        {"deviceOs", "Android%20OS%2013%20%2F%20API-33"},
        {"deviceId", "enginePlayerDeviceId"},
        {"bundleId", "com.quorvane.testbuild"},
        {"appName", "Quorvane%20Studio"},
        {"isEditor", "false"},
        {"logging", "false"},
        {"skipTutorial", "false"},
        {"platform", "android"},
        {"isSpecialDevice", "normal"},
        {"language", "pt"},
        {"contentQuality", "hq"},
        {"loadTimeMS", "1234"},
        {"textureFlavor", "etc1"},
        {"oldTextureFlavor", "etc1"},
    };
    EXPECT_EQ(Pairs(query), expected);
}

TEST(PageAddress, StoredValuesAreNotEscaped) {
    PageQueryFacts f = SampleFacts();
    f.appVersion = "1.3 beta";
    f.bundleId = "a+b";
    const auto pairs = Pairs(UserInterface::BuildQueryString(f));
    // Indexes 0 and 6 are appVersion and bundleId in the order fixed above. Both go in as they
    // are, while deviceModel turns its spaces into %20.
    EXPECT_EQ(pairs[0].second, "1.3 beta");
    EXPECT_EQ(pairs[6].second, "a+b");
}

TEST(PageAddress, Escaping) {
    // A space becomes %20, not +, and a real + becomes %2B, so the two can't be confused. Text
    // outside ASCII is escaped byte by byte: the two UTF-8 bytes of one letter give %C3%A9.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"Pixel 4 XL", "Pixel%204%20XL"},
        {"Galaxy+ Note", "Galaxy%2B%20Note"},
        {"a+b", "a%2Bb"},
        {"Az09-_.*", "Az09-_.*"},
        {"x/y?z&w=1", "x%2Fy%3Fz%26w%3D1"},
        {"~%", "%7E%25"},
        {"\xC3\xA9", "%C3%A9"},
        {"", ""},
    };
    for (const auto& [text, escaped] : cases) EXPECT_EQ(UserInterface::EscapeURL(text), escaped) << text;
}

TEST(PageAddress, LanguageIsTheLocaleBeforeItsFirstDash) {
    // A missing locale and an empty one both fall back to en.
    const std::vector<std::pair<std::optional<std::string>, std::string>> cases = {
        {"pt-BR", "pt"}, {"de", "de"}, {std::nullopt, "en"}, {"", "en"}, {"zh-Hant-TW", "zh"}, {"en-US", "en"}};
    for (const auto& [locale, language] : cases) {
        EXPECT_EQ(UserInterface::LanguageOfLocale(locale), language) << locale.value_or("<none>");
    }
}

TEST(PageAddress, TextureFlavours) {
    struct Case {
        GpuTextureSupport gpu;
        const char* flavor;
        const char* oldFlavor;
    };
    // The two names rank the flags differently: with all three set, one gives pvrtc and the other
    // astc. The third flag alone changes only the old name.
    const std::vector<Case> cases = {
        {{false, false, false}, "etc1", "etc1"}, {{false, false, true}, "etc1", "astc"},
        {{false, true, false}, "astc", "astc"},  {{true, true, true}, "pvrtc", "astc"},
        {{true, false, false}, "pvrtc", "pvrtc"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(UserInterface::TextureFlavorName(c.gpu), c.flavor);
        EXPECT_EQ(UserInterface::OldTextureFlavorName(c.gpu), c.oldFlavor);
    }
}

TEST(PageAddress, PlatformNamesAndSpecialDevice) {
    const std::vector<std::pair<RuntimePlatform, std::string>> cases = {
        {RuntimePlatform::WindowsPlayer, "desktop"}, {RuntimePlatform::OSXEditor, "desktop"},
        {RuntimePlatform::IPhonePlayer, "ios"},      {RuntimePlatform::Android, "android"},
        {RuntimePlatform::LinuxPlayer, "desktop"},
    };
    for (const auto& [platform, name] : cases) EXPECT_EQ(UserInterface::SerializePlatformName(platform), name);
    PageQueryFacts f = SampleFacts();
    f.isChromebook = true;
    // Index 12 is isSpecialDevice. The platform is still Android here, so the Chromebook flag
    // alone makes the difference from normal.
    EXPECT_EQ(Pairs(UserInterface::BuildQueryString(f))[12].second, "chromebook");
}

TEST(TabletRule, DiagonalAboveSixAndAHalfInches) {
    struct Case {
        int width, height;
        float dpi;
        bool tablet;
    };
    // The limit itself is not a tablet: 390 x 520 has a diagonal of 650 pixels, 6.5 in at 100 dpi,
    // and one more pixel of width tips it over.
    const std::vector<Case> cases = {
        {1080, 1920, 420.f, false}, // about 5.2 in
        {1080, 1920, 240.f, true},  // about 9.2 in
        {1080, 1920, 0.f, true},    // no dpi: infinite diagonal
        {390, 520, 100.f, false},   // exactly 6.5 in
        {391, 520, 100.f, true},
        {1920, 1080, 96.f, true},   // a desktop screen
    };
    for (const auto& c : cases) {
        EXPECT_EQ(MainView::IsTablet(c.width, c.height, c.dpi), c.tablet) << c.width << "x" << c.height << "@" << c.dpi;
    }
}

TEST(TabletRule, OrientationsAndPageFile) {
    // Auto-rotation is on for both, but the allowed sides differ: landscape only for tablets,
    // upright portrait only for phones.
    const ScreenOrientations tablet = UserInterface::OrientationsFor(true);
    EXPECT_TRUE(tablet.autoRotation && tablet.landscapeLeft && tablet.landscapeRight);
    EXPECT_FALSE(tablet.portrait || tablet.portraitUpsideDown);
    const ScreenOrientations phone = UserInterface::OrientationsFor(false);
    EXPECT_TRUE(phone.autoRotation && phone.portrait);
    EXPECT_FALSE(phone.landscapeLeft || phone.landscapeRight || phone.portraitUpsideDown);

    // Each field has its own file name, so the result shows which one was chosen. The first flag
    // picks the iPad file whatever the second says, even on Android. The second decides between
    // the Android tablet and phone files; with it set, Linux still gets the Windows file.
    BuildSetting s;
    s.iPadUIFile = "pad.html";
    s.AndroidTabletUIFile = "tab.html";
    s.AndroidPhoneUIFile = "phone.html";
    s.WindowsUIFile = "win.html";
    s.OSXUIFile = "mac.html";
    EXPECT_EQ(MainView::PageFile(s, RuntimePlatform::Android, true, false), "pad.html");
    EXPECT_EQ(MainView::PageFile(s, RuntimePlatform::Android, true, true), "pad.html");
    EXPECT_EQ(MainView::PageFile(s, RuntimePlatform::Android, false, true), "tab.html");
    EXPECT_EQ(MainView::PageFile(s, RuntimePlatform::Android, false, false), "phone.html");
    EXPECT_EQ(MainView::PageFile(s, RuntimePlatform::LinuxPlayer, false, true), "win.html");
    EXPECT_EQ(MainView::PageFile(s, RuntimePlatform::OSXPlayer, false, true), "mac.html");
}

} // namespace
} // namespace qv
