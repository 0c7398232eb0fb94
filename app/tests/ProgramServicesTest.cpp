// The composition root in-process: what it installs, what it names when a service is missing,
// and the filters' volumes it provides.
#include "app/ProgramServices.h"
#include "avatarclient/metadata/DovinaMetadata.h"
#include "avatarclient/web/DovinaService.h"
#include "characters/baked/BakedCharacterObject.h"
#include "characters/dovina/DovinaActor.h"
#include "characters/dovina/DovinaPlatform.h"

#include "content/ActorContent.h"
#include "content/DovinaCCInstance.h"
#include "host/startup/CharacterCreatorService.h"
#include "host/startup/ShaderService.h"
#include "host/startup/UserInterface.h"
#include "manuscript/IExternalCharacterLibrary.h"
#include "manuscript/IPreviewRenderer.h"
#include "manuscript/ManuscriptManager.h"
#include "render/ShaderLibrary.h"
#include "staging/EffectsInstruction.h"
#include "staging/IPostProcessingVolumeSource.h"
#include "staging/TextPlateService.h"

#include "engine/Loop.h"
#include "host/platform/IMainActivity.h"
#include "speech/LoadNativeTTSCommand.h"
#include "engine/PostProcessVolume.h"
#include "engine/Scene.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

namespace qv {
namespace {

bool Has(const std::vector<std::string>& names, const std::string& name) {
    return std::find(names.begin(), names.end(), name) != names.end();
}

// Follows one root through its life: everything is missing, then installed, then withdrawn by the
// destructor at the end of the inner block. The scene, the loop and the user interface sit outside
// that block because they must outlive the root.
TEST(ProgramServices, NamesWhatNobodyInstalledAndWithdrawsWhatItInstalled) {
    engine::Scene scene;
    engine::Loop loop(scene);
    UserInterface* ui = scene.CreateObject("UICamera")->AddComponent<UserInterface>();
    {
        ProgramServices services(scene);
        // Taken before Install, since the same call returns an empty list afterwards.
        const std::vector<std::string> before = services.Missing(*ui);
        for (const char* name : {"shader library", "animation manager", "microphone device", "preview controller", "manuscript controller", "store controller", "timeline action factory",
                                 "post-processing volume source", "preview renderer", "transition controller factory", "animation metadata lookup",
                                 "manuscript package service", "package character import", "recording states",
                                 "audio mixer", "capture thumbnail source", "manuscript thumbnail source", "character thumbnail source", "character thumbnail capture", "content database", "creator item database", "character library service",
                                 "actor animations", "extra facial clips", "actor decorator", "head-mesh repair", "avatar actor factory", "text plate service", "manuscript media service", "dialogue slash-command handler",
                                 "effect post-processing material", "file handler", "share controller", "character creator controller", "file dialog controller", "sign-in page controller", "sign-in controller", "ads controller",
                                 "avatar preload information", "avatar makeup and eye decoder", "avatar asset routines", "avatar default clothes", "main activity",
                                 "device speech wrapper", "remote configuration", "film segment worker", "audio session handler"}) {
            // A non-fatal check with the name as its message, so one run lists every name that is
            // not reported.
            EXPECT_TRUE(Has(before, name)) << name;
        }
        services.Install();
        services.InstallTextPlates(scene.CreateObject("PreviewCamera")->GetTransform());
        // The three steps run in the order the program fixture uses, and only after the last is
        // nothing expected to be missing.
        services.Configure(*ui);
        EXPECT_EQ(services.Missing(*ui), std::vector<std::string>{});
        // An exact count, to be changed whenever a service is added or removed. The loop above
        // checks 47 names, so it is not the full list: at least two installed services are covered
        // only by this number.
        EXPECT_EQ(services.Installed(*ui).size(), 49u);
        ASSERT_NE(ShaderService::ShaderLibraryService()->GetShader("Sepia"), nullptr);
        // An unknown name gives null and not some default shader.
        EXPECT_EQ(ShaderService::ShaderLibraryService()->GetShader("Nope"), nullptr);
        // The preview controller publishes the capture storage when it starts, not the root.
        EXPECT_EQ(services.MissingAfterStartUp(*ui), (std::vector<std::string>{"capture storage", "download API"}));
        // Fatal, because the next line calls through this pointer.
        ASSERT_NE(IPostProcessingVolumeSource::Current(), nullptr);
        EXPECT_NE(IPostProcessingVolumeSource::Current()->GetVolume("SepiaFilter"), nullptr) << "the named volumes";
    }
    // From here on the root is destroyed. These checks read static state that outlives it, where
    // anything left behind would carry over into the next test in the same process.
    EXPECT_EQ(IPostProcessingVolumeSource::Current(), nullptr) << "withdrawn with the root";
    EXPECT_EQ(ShaderService::ShaderLibraryService(), nullptr);
    EXPECT_EQ(CharacterCreatorService::CreatorObjectService(), nullptr) << "the character library service is withdrawn";
    EXPECT_EQ(IExternalCharacterLibrary::Current(), nullptr) << "and the package import into it";
    // These are static hooks that convert to false when empty, so the checks show that they were
    // cleared without calling them.
    EXPECT_FALSE(UserInterface::CreateAnimationManager);
    EXPECT_FALSE(UserInterface::AddManuscriptController);
    EXPECT_FALSE(UserInterface::AddProductsController);
    EXPECT_FALSE(UserInterface::InitializeStoreController);
    EXPECT_FALSE(ActorContent::HasActorDecorator());
    EXPECT_FALSE(ActorContent::HasHeadMeshRepair());
    EXPECT_FALSE(BakedCharacterObject::HasSkeletonSource());
    EXPECT_FALSE(DovinaCCInstance::HasActorFactory());
    EXPECT_FALSE(DovinaMetadata::HasDefaultClothes());
    EXPECT_FALSE(ManuscriptManager::HasMediaServiceFactory());
    EXPECT_FALSE(ManuscriptManager::HasSlashCommandHandlerFactory());
    EXPECT_FALSE(EffectsInstruction::HasPostProcessingMaterialSource());
    EXPECT_EQ(IPreviewRenderer::Current(), nullptr);
    EXPECT_EQ(TextPlateService::Instance(), nullptr);
    EXPECT_EQ(IMainActivity::Current(), nullptr);
    EXPECT_FALSE(LoadNativeTTSCommand::HasWrapperFactory());
    EXPECT_FALSE(UserInterface::ResetAudio);
    // The loop quits only after the services are gone, the same order as in the fixture's
    // TearDown.
    loop.Quit();
}

// Runs the same steps twice on one scene, first without the hosts and then with them, so the
// second pass also shows that a root can be installed after an earlier one was withdrawn.
TEST(ProgramServices, TheAvatarPlatformIsInstalledOnlyWithItsHosts) {
    engine::Scene scene;
    engine::Loop loop(scene);
    const engine::Json avatarCharacter = {{"type", "Dovina"}, {"name", "Ada"}, {"definition", engine::Json::object()}};
    for (bool hosts : {false, true}) {
        SCOPED_TRACE(hosts ? "hosts set" : "no hosts");
        if (hosts) {
            // The environment is set before the root is built. The last argument overwrites a
            // value already there, and the other branch removes both variables, so neither pass
            // depends on the shell that started the test. No reply from these hosts is checked.
            setenv("QV_DOVINA_API_HOST", "http://127.0.0.1:9", 1);
            setenv("QV_DOVINA_ASSET_HOST", "http://127.0.0.1:9", 1);
        } else {
            unsetenv("QV_DOVINA_API_HOST");
            unsetenv("QV_DOVINA_ASSET_HOST");
        }
        {
            ProgramServices services(scene);
            services.Install();
            // Comparing with the flag covers both passes: a platform when the hosts are set, null
            // when they are not.
            EXPECT_EQ(DovinaPlatform::Get() != nullptr, hosts);
            loop.RunFrame(1.0f / 30.0f); // the scene is the current one
            std::string error;
            auto actor = DovinaActor::Create(avatarCharacter, error);
            if (hosts) {
                EXPECT_NE(actor, nullptr) << error;
                EXPECT_EQ(error.find("The avatar platform is not installed"), std::string::npos) << error;
                // Destroyed while the services still exist, as they go at the end of this block.
                if (actor) actor->Destroy();
            } else {
                EXPECT_EQ(actor, nullptr);
                // Searching backwards from position 0 can only match at the start, so 0 means the
                // error begins with this text. The other branch uses find and npos to show that it
                // appears nowhere.
                EXPECT_EQ(error.rfind("The avatar platform is not installed", 0), 0u) << error;
            }
        }
        EXPECT_EQ(DovinaPlatform::Get(), nullptr) << "withdrawn with the root";
    }
    // The variables and the service's static settings outlast the test, so both are cleared for
    // the tests that follow.
    unsetenv("QV_DOVINA_API_HOST");
    unsetenv("QV_DOVINA_ASSET_HOST");
    DovinaService::ResetSettings();
    loop.Quit();
}

} // namespace
} // namespace qv
