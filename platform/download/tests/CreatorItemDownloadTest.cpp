// A creator item downloaded from the loopback server lands in its category folder and is
// installed into the creator item catalogue.
#include "characters/items/tests/CreatorCatalogueFixture.h"
#include "characters/items/tests/FakeCreatorService.h"
#include "host/helpers/CRC32.h"
#include "host/startup/CharacterCreatorService.h"
#include "platform/download/DefaultDownloadAPI.h"
#include "platform/download/tests/LoopbackServer.h"
#include "platform/download/tests/PageEvents.h"

#include <chrono>
#include <thread>

namespace qv::test {
namespace {

using engine::Json;

class CreatorItemDownload : public CreatorCatalogueFixture {
protected:
    void SetUp() override {
        CreatorCatalogueFixture::SetUp();
        CharacterCreatorService::ProvideCreatorObjectService(&library);
        page = scene.CreateObject("MainView")->AddComponent<PageEvents>();
    }
    void TearDown() override {
        // The API goes first, while the service, the scene and the catalogue it was given still
        // exist.
        api.reset();
        CharacterCreatorService::ProvideCreatorObjectService(nullptr);
        CreatorCatalogueFixture::TearDown();
    }
    // Drives the downloads by hand until nothing is left to do, or returns false after 30 seconds.
    // Idle sessions alone are not enough: the catalogue may still be loading the file and an
    // install step may not have reported yet.
    bool RunUntilSettled() {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (std::chrono::steady_clock::now() < deadline) {
            if (!api->IsRunningSessions() && api->UnfinishedSessions() == 0 && !catalogue->IsLoadingContent() &&
                api->PendingInstallSteps() == 0) {
                return true;
            }
            if (api->IsRunningSessions()) api->UpdateDownloader();
            Frames();
            // Keeps the wait from spinning at full load between frames.
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return false;
    }

    LoopbackServer server;
    PageEvents* page = nullptr;
    FakeCreatorService library;
    std::unique_ptr<DefaultDownloadAPI> api;
};

// Follows one item from the request array to the catalogue, checking the page events, the saved
// file and the stored record.
TEST_F(CreatorItemDownload, AnItemIsSavedInItsCategoryAndInstalled) {
    Start();
    api = std::make_unique<DefaultDownloadAPI>(&scene);
    api->SetMainView(page);
    const std::string id = "model.female.hair.curl";
    const std::vector<std::uint8_t> bytes = tools::CreatorItemFile(ItemSpec(id, 4));
    server.Serve("curl.qcf", bytes);
    const std::uint32_t crc = CRC32::CalculateCRC32(std::span<const std::uint8_t>(bytes.data(), bytes.size()));
    // The "md5" key carries the CRC-32 of the served bytes as decimal text, the same number that
    // later appears in the file name.
    api->StartDownload(Json::array({{{"id", id}, {"downloadUrl", server.Url("/files/curl.qcf")}, {"md5", std::to_string(crc)},
                                     {"type", "CCDownload"}, {"backgroundEnabled", false}}}),
                       static_cast<IContentManager<CCItem>*>(catalogue), nullptr);
    ASSERT_TRUE(RunUntilSettled());
    // Compares the whole list, so a repeated, missing or reordered status fails too.
    EXPECT_EQ(page->StatusesOf(id), (std::vector<std::string>{"pending", "downloading", "downloaded", "installed"}));
    EXPECT_EQ(page->StatesOf(id).back()["type"], "CCDownload");
    // The folder "hair" is the third part of the id.
    const fs::path file = save / "CharacterCreatorItems" / "hair" / (id + "." + std::to_string(crc) + ".qcf");
    EXPECT_TRUE(fs::exists(file)) << file;
    CCItem* item = catalogue->GetContentData(id);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->LoadLocation, ContentLocation::DocumentsPath);
    // The last event must carry the installed item's own JSON, where a request's plain state has
    // only an empty object.
    EXPECT_EQ(page->StatesOf(id).back()["contentData"], item->GetJsonRepresentation());
}

} // namespace
} // namespace qv::test
