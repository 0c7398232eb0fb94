// The program's start-up with creator items among its packed assets: the real creator catalogue
// is installed, its start-up load ends with the items listed, and the page's content listing
// carries them. And the program itself starts with the creator services installed.
#include "app/tests/ProgramFixture.h"

#include "characters/items/CharacterItemManager.h"
#include "characters/items/VoiceItem.h"
#include "content/tests/PackedAssetsIndex.h"
#include "host/startup/CharacterCreatorService.h"
#include "tools/qcf/QcfCreatorItemFiles.h"


#include <gtest/gtest.h>

#include <mutex>
#include <optional>

#include <algorithm>
#include <array>
#include <cstdio>
#include <set>
#include <sys/wait.h>

namespace qv {
namespace {

namespace fs = std::filesystem;

// Starts the whole program in this process over a packed asset root that has extra creator items,
// then asks the same catalogue from several sides. SetUp has to finish and select that root before
// the start, because the tests look items up at once and never trigger a load themselves. The
// first test goes from direct lookups over voices to the page's own content call, and the second
// sends icon addresses through the view kit's resource handler. The last test uses no fixture: it
// runs the built binary as a child process and judges it by exit status and printed text.
class CreatorItemsAtStartUp : public test::ProgramFixture {
protected:
    void SetUp() override {
        framePause = std::chrono::milliseconds(1);
        MakeDataFolders("qv-items-");
        // A fatal assertion inside a helper only returns from that helper. The wrapper makes SetUp
        // stop as well, so nothing starts on half-installed services.
        ASSERT_NO_FATAL_FAILURE(InstallServices());
        // The shipped assets, linked into a packed root of its own with creator items added.
        const fs::path packed = LinkShippedAssets();
        for (const auto& [name, bytes] : tools::SampleCreatorItemFiles()) {
            // The stream is a temporary, so each file is flushed and closed at the end of its
            // statement, before the root is handed to the program.
            std::ofstream(packed / "Content" / "items" / name, std::ios::binary)
                .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        }
        // Must come before the start below: the start-up load reads the items from the root
        // selected here.
        UsePackedAssets(packed);

        ASSERT_NO_FATAL_FAILURE(StartWithCameras());
    }
};

TEST_F(CreatorItemsAtStartUp, TheRealCatalogueLoadsThePackedItems) {
    // The cast gives null for a missing database and for one of another type, so the next
    // assertion covers both.
    auto* creator = dynamic_cast<CharacterItemManager*>(CharacterCreatorService::ContentDatabase());
    ASSERT_NE(creator, nullptr) << "the program installs the real creator catalogue";
    // The load is already over when SetUp returns. The lookups below rely on that and do not wait.
    EXPECT_FALSE(creator->IsLoadingContent());
    EXPECT_NE(CharacterCreatorService::CreatorObjectService(), nullptr);
    CCItem* hair = creator->GetContentData("model.female.hair.bob");
    ASSERT_NE(hair, nullptr);
    EXPECT_EQ(hair->LoadLocation, ContentLocation::BuiltinPath);
    EXPECT_EQ(hair->GetVariations().size(), 4u);
    CCItem* skeleton = creator->GetContentData("skeleton.neutral.skeleton.base");
    ASSERT_NE(skeleton, nullptr);
    EXPECT_TRUE(skeleton->IsCached);
    ASSERT_TRUE(creator->sortedItems);
    EXPECT_EQ(creator->sortedItems->count("hair"), 1u);

    // Every installed voice is a voice item, its variations highest pitch first.
    for (const char* id : {"voice.calyra.en-us", "voice.calyra.en-gb"}) {
        auto* voice = dynamic_cast<VoiceItem*>(creator->GetContentData(id));
        ASSERT_NE(voice, nullptr) << id;
        std::vector<std::string> variations;
        for (const auto& d : voice->GetVariations()) variations.push_back(d->ID);
        EXPECT_EQ(variations, (std::vector<std::string>{"bright", "default", "deep"})) << id;
        const engine::Json json = voice->GetJsonRepresentation();
        // The expected title comes from the class's own function, so this checks that the JSON
        // uses it, not how the title reads.
        EXPECT_EQ(json["title"], VoiceItem::HashedDisplayName(id));
        EXPECT_EQ(json["engine"], "Calyra");
        EXPECT_EQ(json["variationId"], "varition.voice.none");
        // For voice.calyra.en-us this is
        // type=CCVariationIcon&item=voice.calyra.en-us&variation=bright.svg, the same form of
        // address the resource handler test requests.
        EXPECT_EQ(json["variations"][0]["icon"]["bright"], std::string("type=CCVariationIcon&item=") + id + "&variation=bright.svg");
        CCItem* loaded = nullptr;
        // The callback has to run before LoadVoice returns, since the result is read on the next
        // line with no frames in between.
        creator->LoadVoice(id, "", [&](CCItem* item) { loaded = item; });
        EXPECT_EQ(loaded, voice);
        // "anything" is none of the three variations, yet a voice must still give an icon.
        ASSERT_TRUE(creator->LoadSVG(id, "anything", false));
    }
    // A sample spoken with a variation: its sound and lip sync, the temporary object gone.
    auto* lena = dynamic_cast<VoiceItem*>(creator->GetContentData("voice.calyra.en-us"));
    CCItem* sampled = nullptr;
    bool answered = false;
    lena->PrepareVoice("bright", [&](CCItem* item) {
        sampled = item;
        answered = true;
    });
    // Looked for before the wait: the object exists only while the sample is being made.
    EXPECT_NE(scene.Find("Temporary Voice Object"), nullptr);
    ASSERT_TRUE(Until([&] { return answered; }, 60));
    EXPECT_EQ(sampled, lena);
    ASSERT_TRUE(lena->GetVoiceInstance());
    ASSERT_TRUE(lena->GetVoiceInstance()->GetAudio());
    EXPECT_GT(lena->GetVoiceInstance()->GetAudio()->Length(), 0.3f);
    ASSERT_TRUE(lena->GetVoiceInstance()->GetLipSyncData());
    EXPECT_FALSE(lena->GetVoiceInstance()->GetLipSyncData()->empty());
    // The object may outlive the answer for a while. The result of the wait is ignored because the
    // next line gives the verdict.
    Until([&] { return scene.Find("Temporary Voice Object") == nullptr; }, 5);
    EXPECT_EQ(scene.Find("Temporary Voice Object"), nullptr);

    // Starts as a real item, so the null expected afterwards proves that the callback ran and
    // answered null.
    CCItem* notVoice = creator->GetContentData("model.female.hair.bob");
    creator->LoadVoice("model.female.hair.bob", "", [&](CCItem* item) { notVoice = item; });
    EXPECT_EQ(notVoice, nullptr);

    // The page's content listing carries the items beside the catalogue's content.
    ASSERT_TRUE(Until([&] { return mainView->viewCreated; }, 10));
    ASSERT_NO_FATAL_FAILURE(OpenPage(*mainView));
    ASSERT_TRUE(Until([&] { return page->IsReady(); }, 10));
    // The call returns only a promise id, as JSON text. The listing itself follows in a
    // _promiseResolved event carrying the same id.
    const auto call = page->Call("GetContent");
    ASSERT_TRUE(call.error.empty()) << call.error;
    const auto promiseId = engine::Json::parse(call.value.get<std::string>()).at("jsPromiseId");
    engine::Json listing;
    Until([&] {
        // Other promises may resolve meanwhile, so the id decides. Each pass goes through the
        // events from the start, and an answer that came before the wait is found too.
        for (const auto& e : page->EventsNamed("_promiseResolved")) {
            const engine::Json payload = engine::Json::parse(e.args.at(0).get<std::string>());
            if (payload["id"] == promiseId) listing = payload["data"];
        }
        return !listing.is_null();
    }, 30);
    ASSERT_TRUE(listing.is_object()) << listing.dump();
    std::set<std::string> items;
    for (const auto& item : listing["items"]) {
        EXPECT_EQ(item.value("type", ""), "item");
        items.insert(item.value("id", ""));
    }
    // The last id, model.female.hair.wavy, belongs to the shipped items, so the added ones must
    // not push those out. The ids sit in a set: a count of 1 means present, not listed once.
    for (const char* sample : {"model.female.hair.bob", "model.male.head.round", "skeleton.neutral.skeleton.base",
                               "static.neutral.accessories.glasses", "texture.female.makeup.blush", "model.female.hair.wavy"}) {
        EXPECT_EQ(items.count(sample), 1u) << sample;
    }
    EXPECT_FALSE(listing["scenes"].empty()) << "the shipped content is listed as before";
}

// The page's icon addresses, through the program's own resource handler: the item's layers as SVG
// text, its identifiers made the item's own.
TEST_F(CreatorItemsAtStartUp, TheResourceServerAnswersTheItemsIcons) {
    struct Case {
        std::string address;
        bool found;
        // Text the SVG must contain; looked at only when found is true.
        std::string holds;
    };
    const std::string base = "qvui://UserInterface/";
    // The refused addresses each break one thing: a variation asked for as a main icon, a layer
    // asked for as a variation, an unknown item and an unknown type. A variation name may hold
    // dots itself, as skin.gradient.ebony does before its .svg.
    const Case cases[] = {
        {"type=CCMainIcon&item=model.female.hair.bob&variation=front.svg", true, "url(#model.female.hair.bob_SVGID_1_)"},
        {"type=CCVoiceIcon&item=model.female.hair.bob&variation=back.svg", true, "stop-color=\"#731\""},
        {"type=CCVariationIcon&item=model.female.hair.bob&variation=ash.svg", true, "stop-color=\"#999\""},
        {"type=CCVariationIcon&item=model.male.head.round&variation=skin.gradient.ebony.svg", true, "#532"},
        {"type=CCMainIcon&item=model.female.hair.bob&variation=ash.svg", false, ""},
        {"type=CCVariationIcon&item=model.female.hair.bob&variation=front.svg", false, ""},
        {"type=CCMainIcon&item=model.female.hair.none&variation=front.svg", false, ""},
        {"type=Other&item=model.female.hair.bob&variation=front.svg", false, ""},
    };
    for (const Case& c : cases) {
        std::mutex lock;
        // Empty until the handler answers, which keeps "no answer yet" apart from an answer that
        // reports failure.
        std::optional<viewkit::ResourceAnswer> answer;
        // The answer may arrive on another thread, so the callback and the polling below take the
        // same lock.
        kit.RequestResource(std::make_shared<viewkit::ResourceResponse>(base + c.address, [&](viewkit::ResourceAnswer a) {
            std::lock_guard guard(lock);
            answer = std::move(a);
        }));
        ASSERT_TRUE(Until([&] {
            std::lock_guard guard(lock);
            return answer.has_value();
        }, 10)) << c.address;
        EXPECT_EQ(answer->success, c.found) << c.address;
        if (!c.found) continue;
        EXPECT_EQ(answer->mimeType, "image/svg+xml") << c.address;
        // Searching backwards from position 0 can match only at the very start, so this is a
        // prefix test.
        EXPECT_EQ(answer->body.rfind("<svg", 0), 0u) << answer->body;
        EXPECT_NE(answer->body.find(c.holds), std::string::npos) << answer->body;
    }
}

TEST(CreatorItemsProgram, StartsWithTheCreatorServicesInstalled) {
    // mkdtemp writes the final name over the X's, so this must be a writable array.
    char pattern[] = "/tmp/qv-items-program-XXXXXX";
    const fs::path data = mkdtemp(pattern);
    const fs::path binary = fs::path(QV_BUILD_DIR) / "app" / "quorvane";
    // The child gets the temporary folder as working, data and cache folder, no display and no
    // QV_TEST inherited from this run. The frame count lets it end by itself, and timeout turns a
    // hang into a non-zero status. popen reads standard output only, so the error output is merged
    // into it.
    const std::string command = "cd '" + data.string() + "' && env -u QV_TEST DISPLAY= XDG_DATA_HOME='" + data.string() +
                                "' XDG_CACHE_HOME='" + data.string() + "' timeout 120 '" + binary.string() +
                                "' --frames 30 2>&1";
    std::string output;
    FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::array<char, 4096> buffer{};
    std::size_t n = 0;
    while ((n = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0) output.append(buffer.data(), n);
    // Called once the output is read to its end. It waits for the child and returns a wait status,
    // which the W macros below must unpack.
    const int status = pclose(pipe);
    std::error_code ec;
    // Done before the assertions so that the folder also goes when they fail; the error code
    // overload keeps a failed removal from throwing.
    fs::remove_all(data, ec);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << output;
    const auto installed = output.find("services installed: ");
    ASSERT_NE(installed, std::string::npos) << output;
    // Cuts out the one line: with the marker at 100 and the line break at 180 it takes 80
    // characters. Without a line break it takes the rest of the output.
    const std::string line = output.substr(installed, output.find('\n', installed) - installed);
    EXPECT_NE(line.find("creator item database"), std::string::npos) << line;
    EXPECT_NE(line.find("character library service"), std::string::npos) << line;
    EXPECT_EQ(output.find("no creator item catalogue is installed"), std::string::npos) << output;
    EXPECT_NE(output.find("UI address: "), std::string::npos) << output;
}

} // namespace
} // namespace qv
