// The page's store calls on the real catalogue: downloads of each kind, the content check,
// status, cancel, uninstall and the content listing; bad arguments change nothing.
#include "platform/store/tests/StoreFixture.h"

#include "content/ContentManager.h"

namespace qv::test {
namespace {

using engine::Json;

// The tests use the bound names the page calls, then run frames and judge by return values, events
// and files on disk. List arguments are JSON text inside the JSON argument array, hence the dump()
// around each list.
class StoreCalls : public StoreFixture {
protected:
    // The "md5" key carries the CRC as decimal text. Without a type argument the key is left out
    // altogether, which is not the same as sending null.
    Json Element(const std::string& id, const std::string& file, std::uint32_t crc, const char* type = nullptr) {
        Json e = {{"id", id}, {"downloadUrl", server.Url("/files/" + file)}, {"md5", std::to_string(crc)}};
        if (type) e["type"] = type;
        return e;
    }
};

TEST_F(StoreCalls, DownloadsOfEachKindReachTheirCatalogueAndThePage) {
    StartStore();
    const auto scene = SceneFile("scene.alpha");
    server.Serve("alpha.qcf", scene);
    const auto other = SceneFile("scene.beta");
    server.Serve("beta.qcf", other);
    WriteZip(folder.path / "v.zip", VoiceEntries("ava", VoiceMeta("voice.calyra.en-us", "Ava", "female", "en-US")));
    // The archive is read back from disk because the checksum must cover the exact zip bytes the
    // server sends.
    const auto voice = ReadFile(folder.path / "v.zip");
    server.Serve("ava.zip", voice);

    // No "backgroundEnabled", a "type" the bridge overwrites.
    const Json bundles = Json::array({Element("scene.alpha", "alpha.qcf", Crc(scene), "UIDownload")});
    auto r = Call("Store.downloadBundle", Json::array({bundles.dump(), true}));
    ASSERT_TRUE(r.error.empty()) << r.error;
    r = Call("Store.downloadMissingBundles", Json::array({Json::array({Element("scene.beta", "beta.qcf", Crc(other))}).dump(), false}));
    ASSERT_TRUE(r.error.empty()) << r.error;
    // The element claims "CCDownload", yet the events checked below must say "VoiceDownload": the
    // call decides the type, not the page.
    r = Call("Store.downloadVoice",
             Json::array({Json::array({Element("voice.calyra.en-us", "ava.zip", Crc(voice), "CCDownload")}).dump(), false}));
    ASSERT_TRUE(r.error.empty()) << r.error;
    // No fr.zip is served. The call is still accepted without an error, and the absence of any
    // status for its id is checked after the downloads settle.
    r = Call("Store.downloadLanguage", Json::array({Json::array({Element("language.fr", "fr.zip", 1)}).dump(), false}));
    ASSERT_TRUE(r.error.empty()) << r.error;
    EXPECT_EQ(Call("Store.statusForThisProduct", Json::array({"scene.alpha"})).value, "pending");
    ASSERT_TRUE(RunUntilSettled());

    // The whole sequence is compared, so a skipped, repeated or reordered status fails, also for
    // scene.alpha, whose call asked for progress.
    for (const char* id : {"scene.alpha", "scene.beta", "voice.calyra.en-us"}) {
        EXPECT_EQ(StatusesOf(id), (std::vector<std::string>{"pending", "downloading", "downloaded", "installed"})) << id;
    }
    for (const Json& state : Payloads("bundleStatusChanged")) {
        const std::string id = state["productId"];
        EXPECT_EQ(state["type"], id == "voice.calyra.en-us" ? "VoiceDownload" : "ContentDownload") << id;
    }
    EXPECT_GT(Payloads("bundleStatusChanged").size(), 9u) << "progress events for the call that asked for them";
    EXPECT_TRUE(StatusesOf("language.fr").empty()) << "languages are not downloaded here";
    EXPECT_EQ(Call("Store.statusForThisProduct", Json::array({"scene.alpha"})).value, "installed");
    EXPECT_EQ(Call("Store.statusForThisProduct", Json::array({""})).value, "not_installed");
    EXPECT_EQ(Call("Store.statusForThisProduct", Json::array({"nothing.here"})).value, "not_installed");

    // The listing has them; uninstalling removes file, record and entry.
    auto listed = Promise("GetContent", Json::array());
    ASSERT_EQ(listed.first, "_promiseResolved");
    EXPECT_EQ(Ids(listed.second["scenes"]), (std::vector<std::string>{"scene.alpha", "scene.beta"}));
    EXPECT_TRUE(listed.second["items"].is_array());
    // The path has to be taken now, since the catalogue entry that holds it is gone after the
    // uninstall.
    const fs::path alphaFile = catalogue->GetContentData("scene.alpha")->FilePath->FullName();
    // Drops the download events so that the count of one below covers the uninstall alone.
    page->ClearEvents();
    r = Call("Store.uninstallProduct", Json::array({Json{{"id", "scene.alpha"}}.dump()}));
    ASSERT_TRUE(r.error.empty()) << r.error;
    Frame();
    EXPECT_FALSE(fs::exists(alphaFile));
    EXPECT_FALSE(catalogue->GetContentData("scene.alpha"));
    const auto events = Payloads("bundleStatusChanged");
    ASSERT_EQ(events.size(), 1u);
    // Comparing the full text also rules out additional keys, such as the "reason" that refused
    // downloads carry.
    EXPECT_EQ(events[0].dump(), R"({"productId":"scene.alpha","status":"not_installed","type":"ContentDownload"})");
    listed = Promise("GetContent", Json::array());
    EXPECT_EQ(Ids(listed.second["scenes"]), std::vector<std::string>{"scene.beta"});
    page->ClearEvents();
    Call("Store.uninstallProduct", Json::array({Json{{"id", "never.there"}}.dump()}));
    Frame();
    ASSERT_EQ(Payloads("bundleStatusChanged").size(), 1u) << "an id in neither catalogue still answers";
    EXPECT_EQ(Payloads("bundleStatusChanged")[0]["status"], "not_installed");
}

TEST_F(StoreCalls, TheContentCheckReportsAndDownloadsNothing) {
    // The 42 in the file name is the checksum the check compares with: a product listing 43 makes
    // scene.park outdated, and one listing 42 gives "Success".
    Stored(FilePaths::LocalContentPath() + "content", "scene.park.42.qcf", SceneFile("scene.park"));
    StartStore();
    // Products give their checksum as "md5" text, as a "checksum" number or not at all. The id
    // scene.park2 must come out as missing, although the stored scene.park is a prefix of it.
    const Json products = Json::array({Json{{"productId", "scene.park"}, {"md5", "43"}}, Json{{"productId", "scene.new"}, {"checksum", 5}},
                                       Json{{"productId", "scene.park2"}}});
    auto r = Call("Store.downloadUpdatedBundles", Json::array({products.dump(), true}));
    ASSERT_TRUE(r.error.empty()) << r.error;
    // The report arrives as an event rather than as the call's result, so frames are run until it
    // is there.
    ASSERT_TRUE(RunUntil([&] { return !page->EventsNamed("CheckContentOnStartup").empty(); }));
    const Json report = Payloads("CheckContentOnStartup").at(0);
    EXPECT_EQ(report["Status"], "OutdatedContentFound");
    EXPECT_EQ(report["OutdatedProducts"], Json::array({Json{{"ID", "scene.park"}}}));
    EXPECT_EQ(report["MissingProducts"], Json::array({Json{{"ID", "scene.new"}}, Json{{"ID", "scene.park2"}}}));
    // The check also leaves its finding in the product's status, which is how the page can ask for
    // it later.
    EXPECT_EQ(Call("Store.statusForThisProduct", Json::array({"scene.park"})).value, "out_of_date");
    EXPECT_FALSE(ProductsController::downloadAPI->IsRunningSessions());

    // Without this the wait below would end at once on the first report, and at(0) would read that
    // old one.
    page->ClearEvents();
    Call("Store.downloadUpdatedBundles", Json::array({Json::array({Json{{"productId", "scene.park"}, {"md5", "42"}}}).dump(), false}));
    ASSERT_TRUE(RunUntil([&] { return !page->EventsNamed("CheckContentOnStartup").empty(); }));
    EXPECT_EQ(Payloads("CheckContentOnStartup").at(0)["Status"], "Success");
}

TEST_F(StoreCalls, BadArgumentsAreRefusedWithNothingChanged) {
    StartStore();
    const auto scene = SceneFile("scene.alpha");
    server.Serve("alpha.qcf", scene);
    // A fully valid list, so in the two cases that use it only the missing or non-boolean progress
    // argument can be the reason for refusal.
    const std::string good = Json::array({Element("scene.alpha", "alpha.qcf", Crc(scene))}).dump();
    struct Case {
        const char* call;
        Json args;
    };
    // Covers text that does not parse, JSON of the wrong shape, arguments of the wrong type and
    // missing arguments.
    const std::vector<Case> cases = {
        {"Store.downloadBundle", Json::array({"not json", false})},
        {"Store.downloadBundle", Json::array({R"({"id":"scene.alpha"})", false})},
        {"Store.downloadBundle", Json::array({R"([1, 2])", false})},
        {"Store.downloadBundle", Json::array({good})},
        {"Store.downloadBundle", Json::array({good, "yes"})},
        {"Store.downloadCCItem", Json::array({42, false})},
        {"Store.downloadVoice", Json::array({"[{]", true})},
        {"Store.cancelDownload", Json::array({"{}"})},
        {"Store.statusForThisProduct", Json::array({7})},
        {"InstallUI", Json::array({"[1]"})},
        {"Store.uninstallProduct", Json::array()},
    };
    for (const Case& c : cases) {
        const auto result = Call(c.call, c.args);
        // A refusal takes one of two forms: an error on the call itself, or, for a promise call, a
        // normal string result that holds the promise's id.
        if (result.error.empty() && result.value.is_string()) {
            // A promise call that failed answers a rejected promise.
            const auto text = result.value.get<std::string>();
            EXPECT_NE(text.find("jsPromiseId"), std::string::npos) << c.call << " " << c.args.dump();
        } else {
            EXPECT_FALSE(result.error.empty()) << c.call << " " << c.args.dump();
        }
    }
    // Refused ids and addresses reach no session; the page hears each with its reason.
    for (const Json& element : {Json{{"id", "../../x"}, {"downloadUrl", server.Url("/files/alpha.qcf")}, {"md5", "1"}},
                                Json{{"id", "scene.x"}, {"downloadUrl", "file:///etc/passwd"}, {"md5", "1"}}}) {
        // The list is well formed, so the call succeeds; the bad element is refused on its own and
        // reported through an event.
        EXPECT_TRUE(Call("Store.downloadBundle", Json::array({Json::array({element}).dump(), false})).error.empty());
    }
    // Adds no event of its own: the count below stays at two, one for each refused element.
    Call("Store.uninstallProduct", Json::array({"no json"}));
    // Several frames give a download that was wrongly started the chance to show up before the
    // checks.
    for (int i = 0; i < 5; ++i) Frame();
    const auto refusals = Payloads("bundleStatusChanged");
    // Stops the test here if the count differs, because the next lines index both entries; they
    // arrive in the order of the calls.
    ASSERT_EQ(refusals.size(), 2u);
    EXPECT_EQ(refusals[0]["productId"], "../../x");
    EXPECT_EQ(refusals[1]["productId"], "scene.x");
    for (const Json& state : refusals) {
        EXPECT_EQ(state["status"], "not_installed");
        EXPECT_FALSE(state.value("reason", std::string()).empty()) << state.dump();
    }
    EXPECT_EQ(ProductsController::downloadAPI->UnfinishedSessions(), 0u);
    // This address belongs to the valid list and to the element with the bad id, so zero requests
    // covers both.
    EXPECT_EQ(server.Requests("/files/alpha.qcf"), 0);
    EXPECT_EQ(FilesUnder(save / "Bundles"), std::vector<std::string>{});
}

TEST_F(StoreCalls, CancelStopsADownloadThePageStarted) {
    StartStore();
    std::vector<std::uint8_t> big = SceneFile("scene.big");
    // The padding keeps the transfer running long enough to be cancelled. It must be added before
    // the CRC is taken, as the checksum covers the padded bytes.
    big.resize(big.size() + 200000, 1);
    server.Serve("big.qcf", big);
    Json element = Element("scene.big", "big.qcf", Crc(big));
    // Element builds a "/files/" address; the "/slow/" one replaces it to stretch the transfer
    // further.
    element["downloadUrl"] = server.Url("/slow/big.qcf");
    Call("Store.downloadBundle", Json::array({Json::array({element}).dump(), false}));
    // Two statuses mean "pending" and "downloading" were both reported, so the cancel meets a
    // running download and not a queued one.
    ASSERT_TRUE(RunUntil([&] { return StatusesOf("scene.big").size() == 2; }));
    // Cancelling takes a list like the downloads do, but the id alone is enough.
    ASSERT_TRUE(Call("Store.cancelDownload", Json::array({R"([{"id":"scene.big"}])"})).error.empty());
    ASSERT_TRUE(RunUntilSettled());
    EXPECT_EQ(StatusesOf("scene.big"), (std::vector<std::string>{"pending", "downloading", "cancelled"}));
    // The part already received must be gone too, not just the finished file.
    EXPECT_EQ(FilesUnder(save / "Bundles"), std::vector<std::string>{});
}

} // namespace
} // namespace qv::test
