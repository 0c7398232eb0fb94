// What a request list becomes before anything is fetched: the reading of each element, where a
// file goes, which items need a download, and the ids and addresses that are refused.
#include "platform/download/tests/DownloadFixture.h"

#include "content/ContentBase.h"
#include "host/startup/EmptyCatalogue.h"
#include "platform/download/RequestBase.h"
#include "platform/download/RequestFactoryBase.h"
#include "platform/download/SessionBase.h"

namespace qv::test {
namespace {

using engine::Json;

// Covers the way from the page's JSON list to a queued session, mostly without a transfer.
// ReadRequest turns an element into typed fields, CalculateDestinationPath turns id, address,
// checksum and kind into a path, and StartDownload refuses bad elements and compares the others
// with the catalogue it is given. The first test needs no API because the reading is static; the
// others call StartApi first. The last one passes in a small catalogue held in memory, so that
// checksum and validity can be set freely for each record.
class DownloadRequests : public DownloadFixture {};

// Fields may come as text or as numbers, and some have a second name to fall back on. What cannot
// be read either gets a neutral value or makes ReadRequest throw, depending on the field.
TEST_F(DownloadRequests, ElementsAreReadAsThePageSendsThem) {
    struct Case {
        Json element;
        std::string id;
        std::uint32_t checksum;
        ContentDownloadType type;
        bool background;
    };
    // An empty id falls back to productId, and an empty or "0" md5 to checksum, so the second and
    // third rows give 7 and 9. Type names are case-sensitive, which makes "voicedownload" unknown,
    // while the background flag also takes "TRUE" and "False". The largest 32-bit value,
    // 4294967295, is kept; one more, or text such as "abc", reads as 0.
    const std::vector<Case> cases = {
        {{{"id", "scene.a"}, {"md5", "42"}, {"type", "ContentDownload"}, {"backgroundEnabled", false}}, "scene.a", 42, ContentDownloadType::ContentDownload, false},
        {{{"id", ""}, {"productId", "scene.b"}, {"md5", ""}, {"checksum", 7}, {"type", "CCDownload"}, {"backgroundEnabled", "TRUE"}}, "scene.b", 7, ContentDownloadType::CCDownload, true},
        {{{"productId", "p"}, {"md5", "0"}, {"checksum", "9"}, {"type", "VoiceDownload"}, {"backgroundEnabled", "false"}}, "p", 9, ContentDownloadType::VoiceDownload, false},
        {{{"id", "q"}, {"md5", "abc"}, {"type", "voicedownload"}, {"backgroundEnabled", "False"}}, "q", 0, ContentDownloadType::UnknownType, false},
        {{{"id", 12}, {"md5", 4294967295u}, {"type", "UIDownload"}, {"backgroundEnabled", true}}, "12", 4294967295u, ContentDownloadType::UIDownload, true},
        {{{"id", "r"}, {"md5", "4294967296"}, {"type", "LanguageDownload"}, {"backgroundEnabled", false}}, "r", 0, ContentDownloadType::LanguageDownload, false},
    };
    for (const Case& c : cases) {
        const auto item = DownloadAPIBase::ReadRequest(c.element);
        EXPECT_EQ(item.productID, c.id) << c.element.dump();
        EXPECT_EQ(item.checksum, c.checksum) << c.element.dump();
        EXPECT_EQ(item.contentType, c.type) << c.element.dump();
        EXPECT_EQ(item.backgroundEnabled, c.background) << c.element.dump();
    }
    // A missing or unreadable background flag, a missing type and anything that is not an object
    // are errors, unlike an unknown type name, which is accepted as UnknownType.
    for (const Json& bad : {Json{{"id", "a"}, {"type", "ContentDownload"}}, Json{{"id", "a"}, {"type", "ContentDownload"}, {"backgroundEnabled", "yes"}},
                            Json{{"id", "a"}, {"backgroundEnabled", false}}, Json::array(), Json("text")}) {
        EXPECT_THROW(DownloadAPIBase::ReadRequest(bad), std::invalid_argument) << bad.dump();
    }
    // 99 is no named value of either enum. The name lookups must still answer with a fixed text,
    // as it goes to the page.
    EXPECT_EQ(SessionBase::GetContentTypeMap(static_cast<ContentDownloadType>(99)), "UnknownType");
    EXPECT_EQ(SessionBase::GetStateMap(static_cast<ContentState>(99)), "not_installed");
    EXPECT_EQ(SessionBase::GetStateMap(ContentState::OutDated), "out_of_date");
}

TEST_F(DownloadRequests, DestinationsFollowTheKindAndTheCategory) {
    StartApi();
    const std::string s = save.string();
    struct Case {
        std::string id;
        std::string url;
        ContentDownloadType type;
        std::string destination;
    };
    // The part of the id before the first dot picks the folder: sound.door goes to sound, while
    // scene.a and the dotless "scenes" go to content. The extension comes from the address without
    // query or fragment and in lower case, so "scene.QCF?v=2#top" gives ".qcf". Archives of voices
    // and languages carry no checksum in the name, a creator item is filed under the third part of
    // its id, and the interface file keeps its name from the address.
    const std::vector<Case> cases = {
        {"music.x", "http://h/files/music", ContentDownloadType::ContentDownload, s + "/Bundles/music/music.x.42"},
        {"scene.a", "https://h/a/scene.QCF?v=2#top", ContentDownloadType::ContentDownload, s + "/Bundles/content/scene.a.42.qcf"},
        {"scenes", "http://h/x.qcf", ContentDownloadType::ContentDownload, s + "/Bundles/content/scenes.42.qcf"},
        {"sound.door", "http://h/x.content", ContentDownloadType::ContentDownload, s + "/Bundles/sound/sound.door.42.content"},
        {"voice.ava", "http://h/ava.zip", ContentDownloadType::ContentDownload, s + "/Voices/voice.ava.zip"},
        {"ava", "http://h/ava.zip", ContentDownloadType::VoiceDownload, s + "/Voices/ava.zip"},
        {"cc.female.hair.long", "http://h/i.qcf", ContentDownloadType::CCDownload, s + "/CharacterCreatorItems/hair/cc.female.hair.long.42.qcf"},
        {"cc", "http://h/i.qcf", ContentDownloadType::CCDownload, s + "/CharacterCreatorItems/cc.42.qcf"},
        {"language.fr", "http://h/fr.zip", ContentDownloadType::LanguageDownload, s + "/Languages/language.fr.zip"},
        {"ui", "http://h/app.js", ContentDownloadType::UIDownload, s + "/UserInterface/build/app.js"},
        {"x", "http://h/x.qcf", ContentDownloadType::UnknownType, ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(RequestFactoryBase::CalculateDestinationPath(c.id, c.url, 42, c.type), c.destination) << c.id;
    }
    // No download has run, so the folders must be there once the path has been worked out.
    EXPECT_TRUE(fs::is_directory(save / "Bundles" / "music"));
    EXPECT_TRUE(fs::is_directory(save / "CharacterCreatorItems" / "hair"));
}

// The id becomes part of a file name and the address decides where bytes come from, so both are
// checked before a session exists. How a refusal is told depends on the completion callback:
// without one the page gets an event for the element, with one the call throws.
TEST_F(DownloadRequests, HostileIdsAndAddressesAreRefusedWithTheirReasonAndNothingWritten) {
    StartApi();
    const auto good = SceneFile("scene.ok");
    server.Serve("ok.qcf", good);
    const std::string ok = server.Url("/files/ok.qcf");
    struct Case {
        const char* what;
        std::string id;
        std::string url;
        const char* type;
    };
    // The address is good wherever the id is the subject, and the id is good wherever the address
    // is, so each row has one cause. The id with the NUL needs its length of 9 given, because a
    // plain literal would end at "scene.a".
    const std::vector<Case> cases = {
        {"parent steps", "../../x", ok, "ContentDownload"},
        {"parent steps as a voice", "../outside", ok, "VoiceDownload"},
        {"parent steps as a creator item", "cc.f.../../../x", ok, "CCDownload"},
        {"a folder in the id", "scene/a", ok, "ContentDownload"},
        {"a back slash", "scene\\a", ok, "LanguageDownload"},
        {"two dots", "..", ok, "VoiceDownload"},
        {"a hidden name", ".profile", ok, "VoiceDownload"},
        {"a NUL", std::string("scene.a\0b", 9), ok, "ContentDownload"},
        {"a new line", "scene.a\nb", ok, "ContentDownload"},
        {"an empty id", "", ok, "ContentDownload"},
        {"a very long id", std::string(300, 'a'), ok, "ContentDownload"},
        {"a local file", "scene.a", "file:///etc/passwd", "ContentDownload"},
        {"another scheme", "scene.a", "ftp://127.0.0.1/x.qcf", "ContentDownload"},
        {"script", "scene.a", "javascript:alert(1)", "ContentDownload"},
        {"a relative address", "scene.a", "/files/ok.qcf", "ContentDownload"},
        {"no host", "scene.a", "http:///x.qcf", "ContentDownload"},
        {"a login in the address", "scene.a", "http://me@127.0.0.1/x.qcf", "ContentDownload"},
        {"a blank in the address", "scene.a", "http://127.0.0.1/a b.qcf", "ContentDownload"},
        {"an unknown kind of file", "scene.a", "http://127.0.0.1/run.sh", "ContentDownload"},
        {"no address", "scene.a", "", "ContentDownload"},
    };
    // Taken over the whole temporary tree and not just the save folder, since parent steps in an
    // id would lead out of it. It comes after StartApi, so files made at the start do not count as
    // changes.
    const auto before = FilesUnder(folder.path);
    for (const Case& c : cases) {
        page->events.clear();
        EXPECT_NO_THROW(api->StartDownload(Json::array({Item(c.id, c.url, 1, c.type)}), catalogue, nullptr)) << c.what;
        // The page hears the refusal and its reason, and nothing else happens.
        const std::vector<Json> states = page->StatesOf(c.id);
        // Fatal, because states[0] is read right below.
        ASSERT_EQ(states.size(), 1u) << c.what;
        EXPECT_EQ(states[0]["status"], "not_installed") << c.what;
        EXPECT_EQ(states[0]["type"], c.type) << c.what;
        EXPECT_FALSE(states[0].value("reason", std::string()).empty()) << c.what;
        // The count over all events shows that nothing was sent under some other id either.
        EXPECT_EQ(page->events.size(), 1u) << c.what;
        EXPECT_FALSE(api->IsRunningSessions()) << c.what;
        EXPECT_EQ(api->UnfinishedSessions(), 0u) << c.what;
        // Gives work that was queued by mistake a chance to run and write before the trees are
        // compared.
        for (int i = 0; i < 3; ++i) Frame();
    }
    EXPECT_EQ(FilesUnder(folder.path), before) << "nothing written anywhere";
    EXPECT_FALSE(fs::exists(folder.path / "x")) ;
    EXPECT_FALSE(fs::exists(folder.path / "outside"));

    // A refused element does not hold back the good one beside it.
    page->events.clear();
    api->StartDownload(Json::array({Item("scene.ok", ok, Crc(good), "ContentDownload"), Item("../x", ok, 1, "ContentDownload")}),
                       catalogue, nullptr);
    ASSERT_TRUE(RunUntilSettled());
    EXPECT_EQ(page->StatusesOf("scene.ok"), (std::vector<std::string>{"pending", "downloading", "downloaded", "installed"}));
    EXPECT_EQ(page->StatusesOf("../x"), std::vector<std::string>{"not_installed"});
    // "../x" breaks more than one rule; the leading dot is the one reported.
    EXPECT_EQ(page->StatesOf("../x")[0]["reason"], "the product id begins with \".\"");
    EXPECT_EQ(server.Requests("/files/ok.qcf"), 1);

    // A caller that waits for the whole list has it refused as a whole.
    page->events.clear();
    bool completed = false;
    // The same mix as above, but with a callback. The list is checked before anything is sent or
    // queued: the good element gets no event and no session, and the callback is not called, so
    // the exception is the caller's only answer.
    EXPECT_THROW(api->StartDownload(Json::array({Item("scene.ok2", ok, Crc(good), "ContentDownload"), Item("..", ok, 1, "ContentDownload")}),
                                    catalogue, [&completed] { completed = true; }),
                 std::invalid_argument);
    EXPECT_TRUE(page->events.empty());
    EXPECT_EQ(api->UnfinishedSessions(), 0u);
    EXPECT_FALSE(completed);

    // Lists that are no list, or too long, are refused as a whole.
    EXPECT_THROW(api->StartDownload(Json::object(), catalogue, nullptr), std::invalid_argument);
    Json many = Json::array();
    // The loop includes the limit itself, so the list is one element too long. Each element is
    // acceptable alone, which leaves the length as the cause.
    for (std::size_t i = 0; i <= DownloadAPIBase::MAX_REQUESTS_PER_CALL; ++i) many.push_back(Item("scene.ok", ok, 1, "ContentDownload"));
    EXPECT_THROW(api->StartDownload(many, catalogue, nullptr), std::invalid_argument);
    EXPECT_TRUE(page->events.empty());
}

// A record whose file may or may not be usable.
class StoredRecord : public ContentBase {
public:
    StoredRecord(std::string id, std::uint32_t crc, bool valid) : valid_(valid) {
        ID = std::move(id);
        CRC32Checksum = crc;
    }
    // A fixed answer in place of a look at a file, so a record can have the right checksum and
    // still count as unusable.
    bool Validate() const override { return valid_; }
    Json GetJsonRepresentation() const override { return {{"id", ID}}; }
    ResourceType GetContentType() const override { return Type; }

private:
    bool valid_;
};

// Answers lookups and status from a map the test fills, and inherits the rest from the empty
// catalogue.
class RecordCatalogue : public EmptyCatalogue<ContentBase> {
public:
    RecordCatalogue() : EmptyCatalogue("RecordCatalogue") {}
    // The pointer stays owned by the map and is null for an unknown id.
    ContentBase* GetContentData(const std::string& id) const override {
        const auto it = records.find(id);
        return it == records.end() ? nullptr : it->second.get();
    }
    // The update mark is tested before the file, so a valid record that has been marked is
    // reported as out of date and not as installed.
    ContentState RequestContentStatus(const std::string& id) const override {
        const ContentBase* record = GetContentData(id);
        if (!record) return ContentState::NotInstalled;
        if (record->UpdateBundle) return ContentState::OutDated;
        return record->Validate() ? ContentState::Installed : ContentState::NotInstalled;
    }
    std::map<std::string, std::shared_ptr<StoredRecord>> records;
};

// The decision is made inside StartDownload, so the checks up to the last line run without a
// single frame and no transfer can change the picture.
TEST_F(DownloadRequests, OnlyWhatIsMissingOutdatedOrUnusableIsDownloaded) {
    StartApi();
    // The real catalogue stays in place for the fixture; this one is used because it is passed to
    // StartDownload.
    auto* records = scene.CreateObject("Records")->AddComponent<RecordCatalogue>();
    records->records["same.valid"] = std::make_shared<StoredRecord>("same.valid", 5, true);
    records->records["other.valid"] = std::make_shared<StoredRecord>("other.valid", 4, true);
    records->records["same.broken"] = std::make_shared<StoredRecord>("same.broken", 5, false);
    // With 5 asked for: "missing" has no record, same.valid matches and is left out, other.valid
    // holds 4 and is outdated, and same.broken matches but fails Validate. That leaves four
    // requests, counting "missing" twice.
    const Json list = Json::array({Item("missing", server.Url("/stall/m.qcf"), 5, "ContentDownload"),
                                   Item("same.valid", server.Url("/stall/m.qcf"), 5, "ContentDownload"),
                                   Item("other.valid", server.Url("/stall/m.qcf"), 5, "ContentDownload"),
                                   Item("same.broken", server.Url("/stall/m.qcf"), 5, "ContentDownload"),
                                   Item("missing", server.Url("/stall/m.qcf"), 5, "ContentDownload")});
    api->StartDownload(list, records, nullptr);
    SessionBase* session = api->ProductInDownloadSessions("missing");
    ASSERT_TRUE(session);
    std::vector<std::string> loaded;
    // The requests are kept in list order, although they are started from the end.
    for (const auto& r : session->LoadedRequests) loaded.push_back(r->ID);
    EXPECT_EQ(loaded, (std::vector<std::string>{"missing", "other.valid", "same.broken", "missing"}))
        << "the same id twice in one list stays twice";
    EXPECT_EQ(page->StatusesOf("same.valid"), std::vector<std::string>{"installed"});
    EXPECT_EQ(page->StatusesOf("same.broken"), std::vector<std::string>{"pending"}) << "an unusable file is fetched again";
    // StartDownload itself sets the mark on the record when the checksums differ.
    EXPECT_TRUE(records->records["other.valid"]->UpdateBundle);
    EXPECT_FALSE(records->records["same.valid"]->UpdateBundle);

    // A later call for an id already in a session gets that request's state and adds nothing.
    page->events.clear();
    api->StartDownload(Json::array({Item("other.valid", server.Url("/stall/m.qcf"), 5, "ContentDownload")}), records, nullptr);
    EXPECT_EQ(page->StatusesOf("other.valid"), std::vector<std::string>{"pending"});
    // The second call loads no request but still makes a session, which counts until frames have
    // ended it.
    EXPECT_EQ(api->UnfinishedSessions(), 2u);
    EXPECT_EQ(api->StatusForID("other.valid"), "pending");
    EXPECT_EQ(api->StatusForID(""), "not_installed");
    // Three ids cover all four requests. They are still pending, so cancelling keeps them from
    // starting on the stalling address and lets both sessions end quickly.
    api->CancelDownload(Json::array({{{"id", "missing"}}, {{"id", "other.valid"}}, {{"id", "same.broken"}}}));
    ASSERT_TRUE(RunUntilSettled());
}

} // namespace
} // namespace qv::test
