// Installing a downloaded creator item, the copy of a downloaded item into its category folder,
// and the writer's sample files against the committed ones.
#include "characters/items/tests/CreatorCatalogueFixture.h"

#include "characters/items/ContentUpdateCCItem.h"
#include "characters/items/tests/FakeCreatorService.h"
#include "characters/items/LoadCCContentCommand.h"
#include "host/startup/CharacterCreatorService.h"
#include "engine/Log.h"

namespace qv {
namespace {

using test::CreatorCatalogueFixture;
using test::ItemSpec;
namespace fs = std::filesystem;

// A request that never changes: it reports the id it was made with, half done and downloaded. The
// tests look for installed or not_installed instead, so a state merely passed through from here
// would not satisfy them.
class Download : public IDownloadRequest {
public:
    explicit Download(std::string id) : id_(std::move(id)) {}
    engine::Json GetFormattedState() const override {
        return {{"productId", id_}, {"status", "downloaded"}, {"progress", 0.5}, {"type", "item"}, {"contentData", engine::Json::object()}};
    }

private:
    std::string id_;
};

// Stands for the character open in the creator and writes down each unload request in call order,
// since the tests compare the whole list.
class OpenCharacter : public ICreatorCharacter {
public:
    void UnloadComponent(const std::string& itemId) override { unloaded.push_back(itemId); }
    std::vector<std::string> unloaded;
};

// Puts the fake library service in place around every test. The service holds the character
// weakly, so the fixture's own shared pointer is what keeps it reachable during an install.
class CreatorItemInstall : public CreatorCatalogueFixture {
protected:
    void SetUp() override {
        CreatorCatalogueFixture::SetUp();
        library.character = character;
        CharacterCreatorService::ProvideCreatorObjectService(&library);
    }
    void TearDown() override {
        // The service is a member of this fixture, so the registered pointer has to be withdrawn
        // before the fixture is destroyed.
        CharacterCreatorService::ProvideCreatorObjectService(nullptr);
        CreatorCatalogueFixture::TearDown();
    }

    struct Report {
        std::string id;
        engine::Json state;
    };
    // Installs the file as the download of the product and waits for the report.
    std::vector<Report> Install(const std::string& productId, const fs::path& file) {
        // The callback below writes into this local vector by reference, so the install has to run
        // to its end before the function returns.
        std::vector<Report> reports;
        auto step = std::make_shared<ContentUpdateCCItem>(std::make_shared<Download>(productId), productId, file.string(),
                                                          catalogue, nullptr);
        step->RegisterInstallCallback([&](const std::string& id, const engine::Json& state) { reports.push_back({id, state}); });
        step->Update();
        // This check does not stop the function: the reports gathered so far still go back, and
        // the callers check how many there are.
        EXPECT_TRUE(RunUntilIdle());
        return reports;
    }

    std::shared_ptr<OpenCharacter> character = std::make_shared<OpenCharacter>();
    test::FakeCreatorService library;
};

TEST_F(CreatorItemInstall, ADownloadedItemIsInstalledAndReported) {
    // Written before Start, so the hair category already has one item. The install adds a second,
    // which gives the two counted at the end of the test.
    Packed("model.female.hair.bob", tools::CreatorItemFile(ItemSpec("model.female.hair.bob", 1)));
    Start();
    const std::string curl = "model.female.hair.curl";
    const std::vector<std::uint8_t> bytes = tools::CreatorItemFile(ItemSpec(curl, 4));
    const fs::path download = save / "downloads" / tools::ContentFileName(curl, bytes);
    test::WriteBytes(download, bytes);

    const std::vector<Report> reports = Install(curl, download);
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].id, curl);
    EXPECT_EQ(reports[0].state["status"], "installed");
    EXPECT_EQ(reports[0].state["progress"], 1.0);
    EXPECT_EQ(reports[0].state["type"], "item");
    CCItem* item = catalogue->GetContentData(curl);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->LoadLocation, ContentLocation::DocumentsPath);
    EXPECT_EQ(reports[0].state["contentData"], item->GetJsonRepresentation());
    // The id arrives through ItemDownloaded of the fake service, which passes it on to the
    // character.
    EXPECT_EQ(character->unloaded, std::vector<std::string>{curl}) << "the open character let go of the old copy first";
    ASSERT_TRUE(catalogue->sortedItems);
    EXPECT_EQ(catalogue->sortedItems->at("hair").size(), 2u) << "organised again after the install";
}

TEST_F(CreatorItemInstall, AnInstallThatLoadsNoItemUnderTheProductIdIsReportedAsFailed) {
    Start();
    struct Case {
        const char* name;
        std::string productId;
        std::vector<std::uint8_t> bytes;
        std::string fileId;
        bool installedAnyway;  // in the catalogue under the file's id
    };
    const std::vector<std::uint8_t> good = tools::CreatorItemFile(ItemSpec("model.female.hair.wave"));
    // Two ways to miss the product. The first file has the right name but only the first 60 bytes
    // of a good item. The second is a whole item whose own id is wave while the product asked for
    // is other: it does enter the catalogue, yet the report is a failure because nothing is found
    // under other.
    const Case cases[] = {
        {"truncated", "model.female.hair.cut", {good.begin(), good.begin() + 60}, "model.female.hair.cut", false},
        {"another id", "model.female.hair.other", good, "model.female.hair.wave", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path download = save / "downloads" / tools::ContentFileName(c.fileId, c.bytes);
        test::WriteBytes(download, c.bytes);
        const std::vector<Report> reports = Install(c.productId, download);
        ASSERT_EQ(reports.size(), 1u);
        EXPECT_EQ(reports[0].state["status"], "not_installed");
        EXPECT_EQ(reports[0].state["contentData"], engine::Json::object());
        EXPECT_EQ(catalogue->ContainsContent(c.fileId), c.installedAnyway);
    }
    // The unload goes out with the product id even when the install then fails, and not with the
    // file's id: the second entry is other, not wave. Both cases share one fixture, so the list
    // holds both in order.
    EXPECT_EQ(character->unloaded, (std::vector<std::string>{"model.female.hair.cut", "model.female.hair.other"}));

    // Without the character library service the install goes on and says what is missing.
    CharacterCreatorService::ProvideCreatorObjectService(nullptr);
    const std::vector<std::uint8_t> more = tools::CreatorItemFile(ItemSpec("model.female.hair.more"));
    const fs::path download = save / "downloads" / tools::ContentFileName("model.female.hair.more", more);
    test::WriteBytes(download, more);
    // The capture has to exist before the install runs, or the message would be gone by the time
    // it is looked for.
    engine::LogCapture log;
    // Reading with at makes a missing report an exception and so a failed test.
    EXPECT_EQ(Install("model.female.hair.more", download).at(0).state["status"], "installed");
    EXPECT_TRUE(log.Contains("no character library service is installed"));
}

TEST_F(CreatorItemInstall, ACopiedDownloadGoesIntoItsCategoryFolderOnly) {
    struct Target {
        const char* category;
        const char* name;
        std::optional<std::string> target;
    };
    // Category and file name are joined below CharacterCreatorItems, and both must be plain names.
    // With hair/../.. the joined path would climb from the hair folder to above
    // CharacterCreatorItems, and ../x.qcf would leave the category folder, so these give no target
    // at all.
    const Target targets[] = {
        {"hair", "model.female.hair.a.1.qcf", "CharacterCreatorItems/hair/model.female.hair.a.1.qcf"},
        {"", "model.female..a.1.qcf", std::nullopt},
        {"..", "x.qcf", std::nullopt},
        {"hair/../..", "x.qcf", std::nullopt},
        {"hair", "../x.qcf", std::nullopt},
    };
    for (const Target& t : targets) EXPECT_EQ(LoadCCContentCommand::CopyTarget(t.category, t.name), t.target) << t.category;

    // The one object meant to last: the count at the end of the test expects it and nothing else.
    engine::Object* host = scene.CreateObject("Host");
    (void)host;
    const fs::path destination = root / "installed";
    auto copier = std::make_shared<CopyContentFile>(destination);
    struct Run {
        std::string id;
        std::shared_ptr<CCItem> item;
        // Starts at zero so that a load which never reports can be told from one that reports a
        // null item.
        int reports = 0;
    };
    // Runs one load command to its end without the catalogue. The parsed content is used at once,
    // so the file name has to parse, even the one without a category. The item is returned as a
    // shared pointer and so outlives the command.
    auto load = [&](const fs::path& file) {
        Run run;
        auto content = ContentFile::ParseContentFile(file, ContentLocation::DocumentsPath);
        content->SetContentLocation(ContentLocation::DocumentsPath);
        LoadCCContentCommand command(nullptr, copier, content, LoadPriority::Normal, false);
        command.ContentLoadedCompletionHandler([&](const std::string& id, std::shared_ptr<CCItem> item, ContentLoadType, LoadPriority) {
            run.id = id;
            run.item = std::move(item);
            ++run.reports;
        });
        engine::Routine routine = command.LoadContent();
        // Each Step advances the load and the loop ends when it returns false. The handler writes
        // into run by reference, so run is handed back only after that.
        while (routine.Step()) {
        }
        return run;
    };

    const std::vector<std::uint8_t> bytes = tools::CreatorItemFile(ItemSpec("model.female.hair.a"));
    const fs::path downloaded = save / "dl" / tools::ContentFileName("model.female.hair.a", bytes);
    test::WriteBytes(downloaded, bytes);
    const Run copied = load(downloaded);
    ASSERT_EQ(copied.reports, 1);
    ASSERT_NE(copied.item, nullptr);
    const fs::path expected = destination / "CharacterCreatorItems" / "hair" / downloaded.filename();
    // The loaded item points at the file's new place, not at the download folder it came from.
    EXPECT_EQ(copied.item->FilePath->InternalPath(), expected.string());
    EXPECT_TRUE(fs::exists(expected));
    EXPECT_FALSE(fs::exists(downloaded)) << "moved, not copied";

    // A name without a category cannot be placed: nothing is copied and nothing reported.
    const fs::path nameless = save / "dl" / ("model.female..a." + std::to_string(42) + ".qcf");
    // The same bytes as the file that was just installed, so only the name can be the reason for
    // the refusal.
    test::WriteBytes(nameless, bytes);
    engine::LogCapture log;
    const Run refused = load(nameless);
    EXPECT_EQ(refused.reports, 0);
    EXPECT_TRUE(fs::exists(nameless));
    EXPECT_TRUE(log.Contains("Refusing to install the creator item"));
    // Two more steps run before the count, so only objects that outlive them are seen, from the
    // refused load as well as the successful one.
    stepper->Step(2);
    EXPECT_EQ(scene.ObjectCount(), 1u) << "the temporary objects are gone";
}

// The CreatorItemKinds tests read the same fixture folder, so a writer whose output changes by one
// byte shows up here rather than as a puzzling failure there.
TEST(CreatorItemFiles, TheWritersSamplesAreTheCommittedFixtures) {
    const auto samples = tools::SampleCreatorItemFiles();
    // Fixes the count first, since a loop over too few samples would pass without noticing the
    // lost one.
    ASSERT_EQ(samples.size(), 5u);
    for (const auto& [name, bytes] : samples) {
        const fs::path committed = fs::path(QV_TEST_FIXTURES) / name;
        ASSERT_TRUE(fs::exists(committed)) << name << " (tools/ccitem writes them)";
        EXPECT_EQ(test::ReadBytes(committed), bytes) << name;
    }
}

} // namespace
} // namespace qv
