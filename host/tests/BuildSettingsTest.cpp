#include "host/platform/QuorvaneBuildSettings.h"

#include "engine/Log.h"
#include "engine/Resources.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <unistd.h>

using engine::Json;
using qv::AspectRatio;
using qv::BuildSetting;
using qv::QuorvaneBuildSettings;
using qv::RuntimePlatform;

namespace {

std::shared_ptr<QuorvaneBuildSettings> Settings(std::initializer_list<Json> entries) {
    Json list = Json::array();
    for (auto& e : entries) list.push_back(e);
    return QuorvaneBuildSettings::FromJson(Json{{"QuorvaneBuildOptions", list}});
}

} // namespace

TEST(BuildSettings, ShippedResourceHasOneActiveDefaultEntry) {
    QuorvaneBuildSettings::Unload();
    auto settings = QuorvaneBuildSettings::Load();
    ASSERT_TRUE(settings);
    ASSERT_TRUE(settings->QuorvaneBuildOptions);
    ASSERT_EQ(settings->QuorvaneBuildOptions->size(), 1u);
    EXPECT_EQ(settings->ToJson(), Settings({QuorvaneBuildSettings::ConstructDefaultBuildSetting().ToJson()})->ToJson());
    BuildSetting* active = settings->GetActiveBuildSetting();
    ASSERT_TRUE(active);
    EXPECT_TRUE(active->Active);
    EXPECT_EQ(QuorvaneBuildSettings::Load(), settings); // one shared asset
}

TEST(BuildSettings, MissingResourceGivesNothingAndIsRetried) {
    QuorvaneBuildSettings::Unload();
    auto root = engine::Resources::Root();
    auto empty = std::filesystem::temp_directory_path() / ("qv_nosettings_" + std::to_string(::getpid()));
    std::filesystem::create_directories(empty);
    engine::Resources::SetRoot(empty);
    EXPECT_EQ(QuorvaneBuildSettings::Load(), nullptr);
    engine::Resources::SetRoot(root);
    EXPECT_NE(QuorvaneBuildSettings::Load(), nullptr);
    std::filesystem::remove_all(empty);
}

TEST(BuildSettings, MissingFieldsTakeTheDefaults) {
    BuildSetting s = BuildSetting::FromJson(Json{{"NiceName", "Release"}, {"Version", "2.0.1"}});
    EXPECT_EQ(s.NiceName, "Release");
    EXPECT_EQ(s.Version, "2.0.1");
    EXPECT_EQ(s.AppName, "Quorvane");
    EXPECT_EQ(s.BuildVersion, "1");
    EXPECT_TRUE(s.Active);
    EXPECT_TRUE(s.MacSignBinaries);
    EXPECT_TRUE(s.ShowProgressOnSplash);
    EXPECT_FALSE(s.UseInternalUI);
    EXPECT_EQ(s.MobileExportWidth, 0);
    EXPECT_EQ(s.ImageResourcesPath, "ImageResources/Consumer/");
    EXPECT_EQ(s.AndroidPhoneUIFile, "Android.html");
    EXPECT_FALSE(s.DefaultFemaleVoice);
    EXPECT_EQ(s.CharacterBackgroundShader, qv::BackgroundShader::OverlayShader);
    EXPECT_EQ(s.CompileOption, qv::NativeCompileOption::Release);
    EXPECT_EQ(s.TextureCompressionType, qv::TextureFlavor::PVRTC);
}

TEST(BuildSettings, FieldValuesAndWrongTypes) {
    engine::LogCapture cap;
    BuildSetting s = BuildSetting::FromJson(Json{{"MobileExportWidth", 720},
                                                 {"DefaultMaleVoice", "v1"},
                                                 {"TextureCompressionType", 2},
                                                 {"CharacterBackgroundShader", "SolidShader"},
                                                 {"CompileOption", 9},
                                                 {"AppName", 5},
                                                 {"UseInternalUI", true}});
    EXPECT_EQ(s.MobileExportWidth, 720);
    EXPECT_EQ(s.DefaultMaleVoice, "v1");
    EXPECT_EQ(s.TextureCompressionType, qv::TextureFlavor::ASTC);
    EXPECT_EQ(s.CharacterBackgroundShader, qv::BackgroundShader::SolidShader);
    EXPECT_EQ(s.CompileOption, qv::NativeCompileOption::Release); // out of range: default kept
    EXPECT_EQ(s.AppName, "Quorvane");
    EXPECT_TRUE(s.UseInternalUI);
    EXPECT_EQ(cap.Texts(engine::LogLevel::Warning).size(), 2u);
    // A written entry reads back the same.
    EXPECT_EQ(BuildSetting::FromJson(s.ToJson()).ToJson(), s.ToJson());
}

TEST(BuildSettings, SecondActiveEntryIsReturnedUnchanged) {
    auto settings = Settings({{{"NiceName", "a"}, {"Active", false}}, {{"NiceName", "b"}, {"Active", true}},
                              {{"NiceName", "c"}, {"Active", true}}});
    Json before = settings->ToJson();
    BuildSetting* active = settings->GetActiveBuildSetting();
    ASSERT_TRUE(active);
    EXPECT_EQ(active->NiceName, "b");
    EXPECT_EQ(settings->ToJson(), before);
}

TEST(BuildSettings, NoActiveEntryMarksTheFirstOnce) {
    auto settings = Settings({{{"NiceName", "a"}, {"Active", false}}, {{"NiceName", "b"}, {"Active", false}}});
    BuildSetting* first = settings->GetActiveBuildSetting();
    ASSERT_TRUE(first);
    EXPECT_EQ(first->NiceName, "a");
    EXPECT_TRUE(first->Active);
    Json after = settings->ToJson();
    EXPECT_EQ(settings->GetActiveBuildSetting(), first);
    EXPECT_EQ(settings->ToJson(), after);
    EXPECT_FALSE((*settings->QuorvaneBuildOptions)[1].Active);
}

TEST(BuildSettings, EmptyListGetsTheDefaultEntryAndNoListGivesNothing) {
    auto empty = QuorvaneBuildSettings::FromJson(Json{{"QuorvaneBuildOptions", Json::array()}});
    BuildSetting* s = empty->GetActiveBuildSetting();
    ASSERT_TRUE(s);
    EXPECT_EQ(empty->QuorvaneBuildOptions->size(), 1u);
    EXPECT_EQ(s->ToJson(), QuorvaneBuildSettings::ConstructDefaultBuildSetting().ToJson());

    for (Json json : {Json::object(), Json{{"QuorvaneBuildOptions", "x"}}, Json::array()}) {
        auto none = QuorvaneBuildSettings::FromJson(json);
        EXPECT_EQ(none->GetActiveBuildSetting(), nullptr) << json.dump();
        EXPECT_EQ(none->RetrieveBuildSetting("Development"), nullptr);
        none->SetActiveBuildSetting("x");
        none->ResetAllActiveStates();
        EXPECT_FALSE(none->QuorvaneBuildOptions);
    }
}

TEST(BuildSettings, RetrieveSetActiveAndReset) {
    auto settings = Settings({{{"NiceName", "Dev"}, {"BundleIdentifier", "com.a"}, {"Active", true}},
                              {{"NiceName", "Prod"}, {"BundleIdentifier", "com.b"}, {"Active", false}},
                              {{"NiceName", "Prod2"}, {"BundleIdentifier", "com.b"}, {"Active", false}}});
    ASSERT_TRUE(settings->RetrieveBuildSetting("Prod"));
    EXPECT_EQ(settings->RetrieveBuildSetting("Prod")->BundleIdentifier, "com.b");
    EXPECT_EQ(settings->RetrieveBuildSetting("prod"), nullptr);
    settings->SetActiveBuildSetting("com.b");
    auto& list = *settings->QuorvaneBuildOptions;
    EXPECT_FALSE(list[0].Active);
    EXPECT_TRUE(list[1].Active);
    EXPECT_TRUE(list[2].Active);
    EXPECT_EQ(settings->GetActiveBuildSetting()->NiceName, "Prod");
    settings->ResetAllActiveStates();
    for (auto& s : list) EXPECT_FALSE(s.Active);
}

TEST(BuildSettings, PosterVideoAndNotificationsPerPlatform) {
    BuildSetting s;
    s.AndroidPosterVideo = "a-wide";
    s.AndroidPosterVideoPortrait = "a-tall";
    s.iOSPosterVideo = "i-wide";
    s.iOSPosterVideoPortrait = "i-tall";
    s.MacPosterVideo = "mac";
    s.WindowsPosterVideo = "win";
    s.AndroidEnableNotifications = true;
    struct Case {
        RuntimePlatform platform;
        AspectRatio ratio;
        const char* video;
    } cases[] = {
        {RuntimePlatform::Android, AspectRatio::w16h9, "a-wide"},
        {RuntimePlatform::Android, AspectRatio::free, "a-tall"},
        {RuntimePlatform::Android, AspectRatio::w1h1, "a-tall"},
        {RuntimePlatform::IPhonePlayer, AspectRatio::w16h9, "i-wide"},
        {RuntimePlatform::IPhonePlayer, AspectRatio::w3h4, "i-tall"},
        {RuntimePlatform::OSXPlayer, AspectRatio::free, "mac"},
        {RuntimePlatform::OSXEditor, AspectRatio::w16h9, "mac"},
        {RuntimePlatform::WindowsPlayer, AspectRatio::free, "win"},
        {RuntimePlatform::WindowsEditor, AspectRatio::free, "win"},
        {RuntimePlatform::LinuxPlayer, AspectRatio::w16h9, ""},
    };
    for (auto& c : cases) EXPECT_EQ(s.GetPosterVideoID(c.platform, c.ratio), c.video) << int(c.platform);
    EXPECT_EQ(BuildSetting().GetPosterVideoID(RuntimePlatform::Android, AspectRatio::w16h9), "");

    EXPECT_TRUE(s.IsNotificationsEnabled(RuntimePlatform::Android));
    EXPECT_FALSE(s.IsNotificationsEnabled(RuntimePlatform::IPhonePlayer));
    s.iOSEnableNotifications = true;
    EXPECT_TRUE(s.IsNotificationsEnabled(RuntimePlatform::IPhonePlayer));
    EXPECT_FALSE(s.IsNotificationsEnabled(RuntimePlatform::LinuxPlayer));
    EXPECT_EQ(s.ManifestName(RuntimePlatform::Android), "");
}
