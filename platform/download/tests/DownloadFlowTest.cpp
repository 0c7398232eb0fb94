// Downloads against a loopback server into the real content catalogue: the page's events in
// order, one install per file, and failures, stalls and cancels that leave the old content alone.
#include "platform/download/tests/DownloadFixture.h"

#include "content/SceneContent.h"
#include "platform/download/SessionBase.h"

#include <optional>

namespace qv::test {
namespace {

using engine::Json;

// Pushes whole downloads through the API and judges them from outside: by the events the page
// recorded, the catalogue's records, the files under the save folder and the requests the loopback
// server counted. A test serves its bytes, calls StartApi before the first StartDownload, and then
// pumps frames with Frame or RunUntil, because queued sessions move on only as frames run.
// Transfers take real time, while the rate window follows the engine clock, so a test can pass
// that window at once with one long frame. The helpers here build archives in memory, stamp scene
// versions and list unfinished transfer files.
std::vector<std::uint8_t> Zip(const fs::path& scratch, const std::vector<ZipEntry>& entries) {
    WriteZip(scratch, entries);
    auto bytes = ReadFile(scratch);
    fs::remove(scratch);
    return bytes;
}

// Only the year is set, so two scene files with the same id can still be different builds with
// different checksums.
tools::VersionStamp Year(int year) {
    tools::VersionStamp stamp;
    stamp.year = year;
    return stamp;
}

// Finds transfers still being written, as paths relative to the save folder. The size test comes
// first because size() - 5 would wrap round for a shorter name; "a.part" has 6 characters, so
// substr(1) gives ".part" and it is listed.
std::vector<std::string> PartFiles(const fs::path& save) {
    std::vector<std::string> out;
    for (const std::string& f : FilesUnder(save)) {
        if (f.size() > 5 && f.substr(f.size() - 5) == ".part") out.push_back(f);
    }
    return out;
}

class DownloadFlow : public DownloadFixture {};

// Five files in two sessions, then the first list once more. The sessions differ in kind of
// content and in the progress setting, so each can be checked for what the other must not show.
TEST_F(DownloadFlow, BundlesAVoiceAndALanguageInstallFromTwoParallelSessions) {
    StartApi();
    const std::vector<std::string> scenes = {"scene.alpha", "scene.beta", "scene.gamma"};
    Json bundles = Json::array();
    // Kept for the end of the test, where the checksum is part of the installed file's name.
    std::map<std::string, std::uint32_t> crcs;
    for (const std::string& id : scenes) {
        const auto bytes = SceneFile(id);
        crcs[id] = Crc(bytes);
        server.Serve(id + ".qcf", bytes);
        // Trickled, so the transfer is seen while it runs.
        bundles.push_back(Item(id, server.Url("/slow/" + id + ".qcf"), crcs[id], "ContentDownload"));
    }
    // The archive is built at a scratch path and deleted once read, so the copy on the server is
    // the one the catalogue can get. The language product has an id of its own, but its archive
    // holds voice.calyra.en-gb: page events are looked up by the first id, the installed record by
    // the second.
    const auto voice = Zip(folder.path / "v.zip", VoiceEntries("ava", VoiceMeta("voice.calyra.en-us", "Ava", "female", "en-US")));
    const auto language = Zip(folder.path / "l.zip", VoiceEntries("george", VoiceMeta("voice.calyra.en-gb", "George", "male", "en-GB")));
    server.Serve("ava.zip", voice);
    server.Serve("british.zip", language);
    const Json others = Json::array({Item("voice.calyra.en-us", server.Url("/files/ava.zip"), Crc(voice), "VoiceDownload"),
                                     Item("language.british", server.Url("/files/british.zip"), Crc(language), "LanguageDownload")});

    int completed = 0;
    // The setting is switched between the two calls, before any frame has run. The first session
    // still sends progress and the second does not, so what counts is the setting at the time of
    // StartDownload.
    api->SendProgressUpdates(true);
    api->StartDownload(bundles, catalogue, [&] { ++completed; });
    api->SendProgressUpdates(false);
    api->StartDownload(others, catalogue, [&] { ++completed; });
    // StartDownload only queues. The first Frame pumps the downloader, and that is when both
    // sessions become active.
    EXPECT_EQ(api->QueuedSessions(), 2u);
    Frame();
    EXPECT_EQ(api->NumberOfActiveSessions(), 2) << "both sessions run at once";
    ASSERT_TRUE(RunUntilSettled());
    // The callback belongs to the session, not to the file: five files in two sessions give 2.
    EXPECT_EQ(completed, 2);

    // The order of the keys is checked as well, since the loop below collects them as the event
    // lists them.
    const std::vector<std::string> keys = {"productId", "status", "progress", "type", "contentData"};
    for (const std::string& id : scenes) {
        // StatusesOf gives four entries where StatesOf gives more than four, so a run of progress
        // events with the same status counts once here.
        EXPECT_EQ(page->StatusesOf(id), (std::vector<std::string>{"pending", "downloading", "downloaded", "installed"})) << id;
        const auto states = page->StatesOf(id);
        EXPECT_GT(states.size(), 4u) << id << ": progress events while it downloads";
        // Stops one short of the end: the last state is the installed one, and its progress and
        // content data are checked after the loop.
        for (std::size_t i = 0; i + 1 < states.size(); ++i) {
            std::vector<std::string> got;
            for (const auto& [key, value] : states[i].items()) got.push_back(key);
            EXPECT_EQ(got, keys) << id << " event " << i;
            EXPECT_EQ(states[i]["type"], "ContentDownload");
        }
        EXPECT_EQ(states.back()["progress"], 1.0);
        EXPECT_EQ(states.back()["contentData"]["id"], id);
        // The installed name is the id, the checksum in decimal and the extension, so scene.alpha
        // with checksum 42 would be scene.alpha.42.qcf.
        const fs::path file = save / "Bundles" / "content" / (id + "." + std::to_string(crcs[id]) + ".qcf");
        EXPECT_TRUE(fs::exists(file)) << file;
        ASSERT_NE(catalogue->GetContentData(id), nullptr) << id;
        EXPECT_EQ(catalogue->GetContentData(id)->FilePath->FullName(), file.string());
    }
    for (const char* id : {"voice.calyra.en-us", "language.british"}) {
        EXPECT_EQ(page->StatusesOf(id), (std::vector<std::string>{"pending", "downloading", "downloaded", "installed"})) << id;
        // One event for each status and none between them.
        EXPECT_EQ(page->StatesOf(id).size(), 4u) << id << ": no progress events with progress updates off";
    }
    EXPECT_TRUE(catalogue->GetContentData("voice.calyra.en-us"));
    EXPECT_TRUE(catalogue->GetContentData("voice.calyra.en-gb")) << "the language's voice";
    EXPECT_EQ(page->StatesOf("voice.calyra.en-us").back()["type"], "VoiceDownload");
    for (const auto& [name, count] : std::map<std::string, int>{{"/slow/scene.alpha.qcf", 1}, {"/files/ava.zip", 1}, {"/files/british.zip", 1}}) {
        EXPECT_EQ(server.Requests(name), count) << name;
    }
    EXPECT_EQ(PartFiles(save), std::vector<std::string>{});

    // Asked again: installed with the same checksum, so nothing is fetched.
    page->events.clear();
    api->StartDownload(bundles, catalogue, [&] { ++completed; });
    ASSERT_TRUE(RunUntilSettled());
    EXPECT_EQ(completed, 3) << "an empty session still finishes";
    for (const std::string& id : scenes) EXPECT_EQ(page->StatusesOf(id), std::vector<std::string>{"installed"}) << id;
    EXPECT_EQ(server.Requests("/slow/scene.alpha.qcf"), 1);
}

// Six ways for a transfer to fail, all for a product that is already installed in an older build.
// Each must leave the old record and its file in use, and the good file must still be able to
// replace them afterwards.
TEST_F(DownloadFlow, FailedTransfersEndNotInstalledAndKeepTheOldContent) {
    // Stored before StartApi, so the catalogue finds the old build when it starts. The 42 sits
    // where an installed file carries its checksum.
    const fs::path old = Stored(FilePaths::LocalContentPath() + "content", "scene.park.42.qcf", SceneFile("scene.park", Year(2024)));
    StartApi();
    const auto newer = SceneFile("scene.park", Year(2025));
    server.Serve("park.qcf", newer);
    struct Case {
        const char* what;
        std::string url;
        const char* reason;  // what the page is told, in part
    };
    // The reason is matched in part: in full where the HTTP status settles it, and by its opening
    // words where the rest depends on how the connection broke. The last address counts on nothing
    // listening on port 1.
    const std::vector<Case> cases = {
        {"a 404", server.Url("/status/404"), "The transfer failed: HTTP 404."},
        {"a server error", server.Url("/status/500"), "The transfer failed: HTTP 500."},
        {"a missing file", server.Url("/files/nothing.qcf"), "HTTP 404"},
        {"a truncated body", server.Url("/truncated/park.qcf"), "The transfer failed: "},
        {"bytes that do not match the checksum", server.Url("/wrong/park.qcf"), "is not the checksum of the product list"},
        {"a refused connection", "http://127.0.0.1:1/park.qcf", "The transfer failed: "},
    };
    for (const Case& c : cases) {
        page->events.clear();
        api->StartDownload(Json::array({Item("scene.park", c.url, Crc(newer), "ContentDownload")}), catalogue, nullptr);
        // The session has to end before the next case, because a request for an id that is still
        // in a session adds no new download.
        ASSERT_TRUE(RunUntilSettled()) << c.what;
        // The mismatching file ends this way too, so the checksum is compared before "downloaded"
        // is reported.
        EXPECT_EQ(page->StatusesOf("scene.park"), (std::vector<std::string>{"pending", "downloading", "not_installed"})) << c.what;
        const Json failed = page->StatesOf("scene.park").back();
        // The empty default turns a missing reason into a failed match instead of an exception.
        EXPECT_NE(failed.value("reason", std::string()).find(c.reason), std::string::npos) << c.what << ": " << failed.dump();
        EXPECT_FALSE(page->StatesOf("scene.park").front().contains("reason")) << c.what;
        auto* park = catalogue->GetContentDataWithType<SceneContent>("scene.park");
        ASSERT_TRUE(park) << c.what;
        EXPECT_EQ(park->FilePath->FullName(), old.string()) << c.what;
        EXPECT_TRUE(fs::exists(old)) << c.what;
        // The exact list also catches a partial file left beside the old one. Empty folders do not
        // show, as FilesUnder lists regular files only.
        EXPECT_EQ(FilesUnder(save / "Bundles"), std::vector<std::string>{"content/scene.park.42.qcf"}) << c.what;
    }

    // The good file then replaces it.
    page->events.clear();
    api->StartDownload(Json::array({Item("scene.park", server.Url("/files/park.qcf"), Crc(newer), "ContentDownload")}), catalogue, nullptr);
    ASSERT_TRUE(RunUntilSettled());
    EXPECT_EQ(page->StatusesOf("scene.park").back(), "installed");
    // The newer build has another checksum and so another file name. It does not overwrite the old
    // file, which has to be removed in a step of its own.
    EXPECT_FALSE(fs::exists(old));
}

// A product with checksum 0 installs unchecked. The voice's checksum is that of its archive, and
// it must still be known after a restart, or the update check would ask for the voice again.
TEST_F(DownloadFlow, AFileWithoutAChecksumIsNotCheckedAndAVoiceKeepsItsChecksumAcrossARestart) {
    StartApi();
    const auto cove = SceneFile("scene.cove");
    server.Serve("cove.qcf", cove);
    const std::string voiceId = "voice.calyra.en-us";
    const auto voice = Zip(folder.path / "v.zip", VoiceEntries("ava", VoiceMeta(voiceId, "Ava", "female", "en-US")));
    server.Serve("ava.zip", voice);
    // Item writes an md5 field, so it is removed here and the zero comes from the "checksum" field
    // instead.
    Json unchecked = Item("scene.cove", server.Url("/files/cove.qcf"), 0, "ContentDownload");
    unchecked.erase("md5");
    unchecked["checksum"] = 0;
    api->StartDownload(Json::array({unchecked, Item(voiceId, server.Url("/files/ava.zip"), Crc(voice), "VoiceDownload")}),
                       catalogue, nullptr);
    ASSERT_TRUE(RunUntilSettled());
    EXPECT_EQ(page->StatusesOf("scene.cove").back(), "installed");
    EXPECT_TRUE(catalogue->GetContentData("scene.cove"));
    EXPECT_EQ(page->StatusesOf(voiceId).back(), "installed");
    ASSERT_TRUE(catalogue->GetContentData(voiceId));
    EXPECT_EQ(catalogue->GetContentData(voiceId)->CRC32Checksum, Crc(voice));

    // The store's update check, with the product list's checksum of the voice.
    const std::string products = Json::array({{{"productId", voiceId}, {"md5", std::to_string(Crc(voice))}}}).dump();
    // The report arrives through a callback, so frames are pumped until it is there. The catalogue
    // member is read at each call, which lets the same lambda question the new catalogue after the
    // restart.
    const auto check = [&] {
        std::optional<Json> report;
        catalogue->CheckContentAgainstPurchases(products, [&](const Json& r) { report = r; });
        EXPECT_TRUE(RunUntil([&] { return report.has_value(); }));
        return report.value_or(Json());
    };
    EXPECT_EQ(check()["Status"], "Success");
    // A restart reads the voice from its files again.
    scene.Destroy(&catalogue->GetObject());
    Frame();
    // A fatal assertion inside Start would only return from Start; the wrapper ends the test as
    // well, before the catalogue pointer is used.
    ASSERT_NO_FATAL_FAILURE(Start());
    // The provider was last given the destroyed catalogue and has to be pointed at the new one.
    ContentServiceProvider::ProvideContentService(catalogue);
    ASSERT_TRUE(catalogue->GetContentData(voiceId));
    EXPECT_EQ(catalogue->GetContentData(voiceId)->CRC32Checksum, Crc(voice));
    const Json report = check();
    EXPECT_EQ(report["Status"], "Success") << report.dump();
    EXPECT_FALSE(catalogue->GetContentData(voiceId)->UpdateBundle);
}

// The engine clock is moved by hand: a jump of 20 seconds must leave the transfer alone, and 15
// more must fail it.
TEST_F(DownloadFlow, AStalledTransferFailsOnceItsRateWindowHasPassedOnTheEngineClock) {
    StartApi();
    const auto bytes = SceneFile("scene.still");
    server.Serve("still.qcf", bytes);
    api->StartDownload(Json::array({Item("scene.still", server.Url("/stall/still.qcf"), Crc(bytes), "ContentDownload")}),
                       catalogue, nullptr);
    // Waits until the server has the request, so the long frames below fall on a transfer that is
    // really under way.
    ASSERT_TRUE(RunUntil([&] { return page->StatusesOf("scene.still").size() == 2 && server.Requests("/stall/still.qcf") == 1; }));
    for (int i = 0; i < 10; ++i) Frame();
    Frame(20.f); // within the window
    for (int i = 0; i < 5; ++i) Frame();
    // The ten frames, the jump and the five frames come to 20.5 seconds (15 / 30 + 20). The next
    // frame takes that to 35.5, beyond the window.
    EXPECT_EQ(page->StatusesOf("scene.still").back(), "downloading");
    Frame(15.f);
    ASSERT_TRUE(RunUntilSettled());
    EXPECT_EQ(page->StatusesOf("scene.still"), (std::vector<std::string>{"pending", "downloading", "not_installed"}));
    EXPECT_FALSE(catalogue->GetContentData("scene.still"));
    EXPECT_EQ(FilesUnder(save / "Bundles"), std::vector<std::string>{});
}

// Stalled transfers must give their slots back when they fail, or a later session would wait for
// good.
TEST_F(DownloadFlow, TransfersFromAStalledHostFreeEverySlotSoTheQueuedDownloadRuns) {
    StartApi();
    // Two sessions of two transfers from a host that gives one byte and holds the rest: every slot.
    for (int s = 0; s < 2; ++s) {
        Json list = Json::array();
        for (int r = 0; r < 2; ++r) {
            const std::string id = "scene.drip" + std::to_string(s) + std::to_string(r);
            const auto bytes = SceneFile(id);
            server.Serve(id + ".qcf", bytes);
            list.push_back(Item(id, server.Url("/stall/" + id + ".qcf"), Crc(bytes), "ContentDownload"));
        }
        api->StartDownload(list, catalogue, nullptr);
    }
    const auto good = SceneFile("scene.good");
    server.Serve("good.qcf", good);
    api->StartDownload(Json::array({Item("scene.good", server.Url("/files/good.qcf"), Crc(good), "ContentDownload")}), catalogue, nullptr);
    // One id from each session, and drip00 is the first in its list and so the last to start
    // there. Once both are requested, the two sessions are known to be holding their slots.
    ASSERT_TRUE(RunUntil([&] { return server.Requests("/stall/scene.drip11.qcf") == 1 && server.Requests("/stall/scene.drip00.qcf") == 1; }));
    for (int i = 0; i < 10; ++i) Frame();
    EXPECT_EQ(api->QueuedSessions(), 1u) << "the good download waits for a slot";
    // One frame longer than the window fails the four stalled transfers together. The good
    // download starts after it and so does not have this jump counted against it.
    Frame(31.f);
    ASSERT_TRUE(RunUntilSettled());
    for (const char* id : {"scene.drip00", "scene.drip01", "scene.drip10", "scene.drip11"}) {
        EXPECT_EQ(page->StatusesOf(id).back(), "not_installed") << id;
    }
    EXPECT_EQ(page->StatusesOf("scene.good"), (std::vector<std::string>{"pending", "downloading", "downloaded", "installed"}));
    EXPECT_EQ(server.Requests("/stall/scene.drip01.qcf") + server.Requests("/stall/scene.drip10.qcf"), 2);
}

TEST_F(DownloadFlow, CancelStopsARunningTransferAndAPendingOneNeverStarts) {
    StartApi();
    // The wait below looks for an event with progress above 0 while downloading; without progress
    // updates it would run to its limit.
    api->SendProgressUpdates(true);
    std::vector<std::uint8_t> big = SceneFile("scene.big");
    // The padding need not be valid scene data, because both transfers of this file are cancelled
    // before an install.
    big.resize(big.size() + 400000, 7); // long enough to be cancelled half-way
    server.Serve("big.qcf", big);
    const auto small = SceneFile("scene.small");
    server.Serve("small.qcf", small);
    // Last in, first out: scene.big and scene.slow run, scene.small waits.
    api->StartDownload(Json::array({Item("scene.small", server.Url("/files/small.qcf"), Crc(small), "ContentDownload"),
                                    Item("scene.slow", server.Url("/slow/big.qcf"), Crc(big), "ContentDownload"),
                                    Item("scene.big", server.Url("/slow/big.qcf"), Crc(big), "ContentDownload")}),
                       catalogue, nullptr);
    // Asks for two things at once: progress reported to the page and a partial file on disk. Only
    // then does the cancel have something to clean up.
    ASSERT_TRUE(RunUntil([&] {
        for (const auto& state : page->StatesOf("scene.big")) {
            if (state["status"] == "downloading" && state["progress"].get<double>() > 0) return !PartFiles(save).empty();
        }
        return false;
    }));
    EXPECT_EQ(page->StatusesOf("scene.small"), std::vector<std::string>{"pending"});
    EXPECT_EQ(api->StatusForID("scene.small"), "pending");
    // One running, one waiting and one unknown id in the same call; the unknown one must not
    // disturb the other two.
    api->CancelDownload(Json::array({{{"id", "scene.big"}}, {{"id", "scene.small"}}, {{"id", "not.there"}}}));
    // No frame has run since the cancel, so the page is told within the call itself.
    EXPECT_EQ(page->StatusesOf("scene.big").back(), "cancelled");
    EXPECT_EQ(api->StatusForID("scene.small"), "cancelled") << "until its session ends";
    // One partial file may remain, since scene.slow is still running. The shorter limit makes sure
    // the cancelled transfer is stopped and not merely left to finish.
    ASSERT_TRUE(RunUntil([&] { return PartFiles(save).size() <= 1; }, std::chrono::seconds(10)));
    api->CancelDownload(Json::array({{{"id", "scene.slow"}}}));
    ASSERT_TRUE(RunUntilSettled());
    for (const char* id : {"scene.big", "scene.slow"}) {
        const auto statuses = page->StatusesOf(id);
        EXPECT_EQ(statuses.back(), "cancelled") << id << ": nothing after the cancel";
        EXPECT_EQ(statuses.front(), "pending");
    }
    // Cancelling scene.big freed a slot, yet the waiting request must not take it.
    EXPECT_EQ(page->StatusesOf("scene.small"), (std::vector<std::string>{"pending", "cancelled"})) << "never downloading";
    EXPECT_EQ(server.Requests("/files/small.qcf"), 0);
    EXPECT_EQ(FilesUnder(save / "Bundles"), std::vector<std::string>{}) << "no partial file is left";
    EXPECT_EQ(api->StatusForID("scene.small"), "not_installed") << "the catalogue's answer once the session has gone";
}

// Nine stalled downloads in three sessions hold the queue still, so the limits and the order can
// be read before anything finishes.
TEST_F(DownloadFlow, SessionsRunTwoAtATimeAndTheirRequestsLastInFirstOut) {
    StartApi();
    int completed = 0;
    for (int s = 0; s < 3; ++s) {
        Json list = Json::array();
        for (int r = 1; r <= 3; ++r) {
            const std::string id = "scene.s" + std::to_string(s) + "r" + std::to_string(r);
            const auto bytes = SceneFile(id);
            server.Serve(id + ".qcf", bytes);
            list.push_back(Item(id, server.Url("/stall/" + id + ".qcf"), Crc(bytes), "ContentDownload"));
        }
        api->StartDownload(list, catalogue, [&] { ++completed; });
    }
    Frame();
    EXPECT_EQ(api->NumberOfActiveSessions(), 2);
    EXPECT_EQ(api->QueuedSessions(), 1u) << "the third waits";
    // Two statuses mean pending and downloading. Of r1, r2 and r3 the list ends with r3, so r3
    // starts first, r2 takes the second place and r1 waits.
    ASSERT_TRUE(RunUntil([&] { return page->StatusesOf("scene.s0r2").size() == 2; }));
    EXPECT_EQ(page->StatusesOf("scene.s0r3"), (std::vector<std::string>{"pending", "downloading"}));
    EXPECT_EQ(page->StatusesOf("scene.s0r1"), std::vector<std::string>{"pending"}) << "two at once, the last pushed first";
    // A second start of a running session changes nothing.
    SessionBase* first = api->ProductInDownloadSessions("scene.s0r1");
    ASSERT_TRUE(first);
    // The call must neither start the waiting r1 nor count the session a second time; the single
    // request per file checked at the end covers this too.
    first->Excute();
    Frame();
    EXPECT_TRUE(first->IsDownloading());
    EXPECT_EQ(completed, 0);
    EXPECT_EQ(api->NumberOfActiveSessions(), 2);

    // Lets the held bodies through. The requests that start afterwards use the same stalling
    // address and now complete as well.
    server.Release();
    ASSERT_TRUE(RunUntilSettled());
    EXPECT_EQ(completed, 3);
    for (int s = 0; s < 3; ++s) {
        for (int r = 1; r <= 3; ++r) {
            const std::string id = "scene.s" + std::to_string(s) + "r" + std::to_string(r);
            EXPECT_EQ(page->StatusesOf(id).back(), "installed") << id;
            EXPECT_EQ(server.Requests("/stall/" + id + ".qcf"), 1) << id;
        }
    }
}

} // namespace
} // namespace qv::test
