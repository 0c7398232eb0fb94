/*
 * Checks the phones' file handlers against fake pickers that log their calls and answer at once.
 * The log shows which picker was opened and with which types, and the recorded answers show what
 * the caller was told. The save and share tests run the returned actions directly; those for iOS
 * then play the part of the bridge by calling its callback with a pending id.
 */
#include "platform/files/AndroidFileHandler.h"
#include "platform/files/iOSFileHandler.h"
#include "platform/ios/AssetSaveWrappers.h"

#include "engine/Guid.h"

#include "engine/Json.h"
#include "render/FileContainer.h"

#include <gtest/gtest.h>

#include <optional>

namespace qv {
namespace {

// Pickers that record what was opened and answer with a fixed path and permissions.
class FakePickers : public IMobilePickers {
public:
    PickerPermission filePermission = PickerPermission::Granted;
    PickerPermission galleryPermission = PickerPermission::Granted;
    // The reply to both permission requests; it matters only where the matching permission above
    // is ShouldAsk.
    PickerPermission askedAnswer = PickerPermission::Granted;
    // Reset it to act as a user who picks nothing.
    std::optional<std::string> picked = std::string("/picked/file");
    std::vector<std::string> log;

    // Not logged, unlike the gallery's check below, so the expected logs for the file picker hold
    // no permission line.
    PickerPermission FilePickerPermission() override { return filePermission; }
    void RequestFilePickerPermission(PermissionCallback onAnswer) override {
        log.push_back("ask files");
        onAnswer(askedAnswer);
    }
    void PickFile(const std::vector<std::string>& types, PickCallback onPicked) override {
        // Each type is added with a space in front, so an empty list is logged as "files:" alone.
        std::string line = "files:";
        for (const auto& t : types) line += " " + t;
        log.push_back(line);
        onPicked(picked);
    }
    PickerPermission GalleryPermission(GalleryMediaType type) override {
        // The number is the enum's value: 0 for Image and 1 for Video. This lets a test see that
        // the right permission was checked.
        log.push_back("gallery permission " + std::to_string(static_cast<int>(type)));
        return galleryPermission;
    }
    void RequestGalleryPermission(GalleryMediaType, PermissionCallback onAnswer) override {
        log.push_back("ask gallery");
        onAnswer(askedAnswer);
    }
    void PickGalleryItem(const std::string& title, const std::string& filter, PickCallback onPicked) override {
        log.push_back("gallery " + title + " " + filter);
        // Calls back before returning, so a test can read the answers straight after OpenFile.
        onPicked(picked);
    }
};

struct Answer {
    std::string path, message;
    // The defaulted comparison lets EXPECT_EQ compare whole vectors of answers.
    bool operator==(const Answer&) const = default;
};

// Follows filter lists through OpenFile to the picker they should open. Pure picture or film lists
// reach the gallery; sounds, mixed lists, unknown extensions and no filters at all reach the file
// picker.
TEST(MobileFileHandler, EachFilterKindOpensItsPicker) {
    struct Case {
        std::vector<std::string> filters;
        std::vector<std::string> opened;
    };
    // In the sound case six filters give four types, because "aif" and "aiff" are mapped to an
    // empty type on Android. "plot" is not in the table, so the picker is opened with no types,
    // just as for the empty list.
    const std::vector<Case> cases = {
        {{"png", "jpeg", "jpg"}, {"gallery permission 0", "gallery Pick image/*"}},
        {{"mp4", "mkv"}, {"gallery permission 1", "gallery Pick video/*"}},
        {{"wav", "aif", "aiff", "aac", "mp3", "m4a"}, {"files: audio/x-wav audio/aac audio/mpeg audio/mp4"}},
        {{"plot"}, {"files:"}},
        {{"png", "pdf"}, {"files: image/png application/pdf"}},
        {{}, {"files:"}},
    };
    for (const Case& c : cases) {
        // A new fake for each case, so the log starts empty and holds that case's calls alone.
        FakePickers pickers;
        AndroidFileHandler handler(pickers);
        std::vector<Answer> answers;
        handler.OpenFile("Pick", "/ignored", c.filters, [&](const std::string& p, const std::string& m) { answers.push_back({p, m}); });
        // The first filter names the failing case; the empty list needs the check, as it has no
        // first element.
        EXPECT_EQ(pickers.log, c.opened) << (c.filters.empty() ? "(none)" : c.filters[0]);
        EXPECT_EQ(answers, (std::vector<Answer>{{"/picked/file", ""}}));
    }
}

// Goes through the ways of getting no path, on one handler whose fake is changed between calls.
// The order of the steps matters, since each setting stays in force for the calls after it.
TEST(MobileFileHandler, PermissionsAndEmptyPicksAnswerWithTheirMessages) {
    FakePickers pickers;
    AndroidFileHandler handler(pickers);
    std::vector<Answer> answers;
    const auto record = [&](const std::string& p, const std::string& m) { answers.push_back({p, m}); };
    pickers.filePermission = PickerPermission::Denied;
    handler.OpenFile("t", "", {"pdf"}, record);
    pickers.galleryPermission = PickerPermission::ShouldAsk;
    // The gallery has to ask and is refused, which gives the same message as a permission denied
    // from the start.
    pickers.askedAnswer = PickerPermission::Denied;
    handler.OpenFile("t", "", {"png"}, record);
    pickers.filePermission = PickerPermission::ShouldAsk;
    pickers.askedAnswer = PickerPermission::Granted;
    // From here on permission is granted when asked, but nothing is picked. The three calls below
    // therefore get past the permission check and end with their "chosen" messages.
    pickers.picked.reset();
    handler.OpenFile("t", "", {"pdf"}, record);
    // Browsing has its own wording, "No path chosen", where the other two say "No file chosen".
    handler.BrowseFiles("t", "n", "d", "quor", record);
    handler.OpenGallery("t", {"png"}, record);
    // Five calls, five answers in call order, which also shows that no completion is called twice.
    EXPECT_EQ(answers, (std::vector<Answer>{{"", "No permission to read files"}, {"", "No permission to read files"},
                                            {"", "No file chosen"}, {"", "No path chosen"}, {"", "No file chosen"}}));
    EXPECT_EQ(handler.FilePath(), "");
}

// Runs the actions with unsupported and supported extensions and reads the reason out of each JSON
// answer, then checks how filter lists map to media types.
TEST(AndroidFileHandler, SavesAndSharesOfOtherKindsFailAtOnce) {
    FakePickers pickers;
    AndroidFileHandler handler(pickers);
    FileContainer file;
    file.SetFilePath("/nowhere/a.pdf");
    std::vector<std::pair<FileHandlerStatus, std::string>> outcomes;
    const auto record = [&](FileHandlerStatus s, const std::string& json) {
        // The at call throws if "message" is missing, so each failure recorded here must carry a
        // reason.
        outcomes.emplace_back(s, engine::Json::parse(json).at("message").get<std::string>());
    };
    handler.SaveFile("t", "name", "pdf")(file, record);
    // An empty extension is in neither list, so it is unhandled like "pdf".
    handler.ShareFile("/x", "")(file, record);
    // Known kinds go to the share helper, which is absent off the phone: they fail too, once each.
    handler.SaveFile("t", "name", "jpeg")(file, record);
    handler.ShareFile("/x", "mkv")(file, record);
    // Stops the test here if an answer is missing or doubled, before the elements are read by
    // index.
    ASSERT_EQ(outcomes.size(), 4u);
    EXPECT_EQ(outcomes[0], std::make_pair(FileHandlerStatus::Failure, std::string("Unhandled type sent for save")));
    EXPECT_EQ(outcomes[1], std::make_pair(FileHandlerStatus::Failure, std::string("Unhandled type sent for share")));
    EXPECT_EQ(outcomes[2].second, "Sharing is not available") << "jpeg is a picture";
    EXPECT_EQ(outcomes[3].second, "Sharing is not available");
    // An empty list counts as all audio, because a test over no elements holds. Two lines down, a
    // film with a sound is neither all audio nor all video and gives Image.
    EXPECT_EQ(MobileFileHandler::getMediaTypeByFilters({}), GalleryMediaType::Audio);
    EXPECT_EQ(MobileFileHandler::getMediaTypeByFilters({"mp4"}), GalleryMediaType::Video);
    EXPECT_EQ(MobileFileHandler::getMediaTypeByFilters({"mp4", "wav"}), GalleryMediaType::Image);
}

// The same path through OpenFile as on Android, with the iOS type table in use.
TEST(iOSFileHandler, TheFilePickerGetsUniformTypeIdentifiers) {
    struct Case {
        std::vector<std::string> filters;
        std::vector<std::string> opened;
    };
    // Six sound filters give five types: "aac" has none and is dropped, while "aif" and "aiff"
    // share one that is listed twice, as duplicates are not removed. A list with "mkv" and "pdf"
    // goes to the file picker, where "mkv" is dropped too.
    const std::vector<Case> cases = {
        {{"png", "pdf"}, {"files: public.png com.adobe.pdf"}},
        {{"wav", "aif", "aiff", "aac", "mp3", "m4a"},
         {"files: com.microsoft.waveform-audio public.aiff-audio public.aiff-audio public.mp3 public.mpeg-4-audio"}},
        {{"mkv", "pdf", "gif"}, {"files: com.adobe.pdf com.compuserve.gif"}},
        {{"jpg", "jpeg"}, {"gallery permission 0", "gallery Pick image/*"}},
    };
    for (const Case& c : cases) {
        FakePickers pickers;
        iOSFileHandler handler(pickers);
        std::vector<Answer> answers;
        handler.OpenFile("Pick", "/ignored", c.filters, [&](const std::string& p, const std::string& m) { answers.push_back({p, m}); });
        EXPECT_EQ(pickers.log, c.opened) << c.filters[0];
        EXPECT_EQ(answers, (std::vector<Answer>{{"/picked/file", ""}}));
    }
}

// Starts three requests that stay pending, answers one of them by its id, and then checks that
// unsupported kinds leave the others untouched.
TEST(iOSFileHandler, SavesAndSharesWaitForTheBridgeUnderTheirOwnAssetIds) {
    // The wrappers are called without an object, so their pending requests are shared by the whole
    // program. Clearing first means that the counts below start from zero.
    AssetSaveWrappers::Clear();
    FakePickers pickers;
    iOSFileHandler handler(pickers);
    FileContainer film, picture, script;
    film.SetFilePath("/films/a.mp4");
    picture.SetFilePath("/caps/b.png");
    script.SetFilePath("/caps/c.pdf");
    std::vector<std::pair<FileHandlerStatus, std::string>> outcomes;
    const auto record = [&](FileHandlerStatus s, const std::string& json) { outcomes.emplace_back(s, json); };
    handler.SaveFile("t", "A film", "mp4")(film, record);
    handler.ShareFile("/x", "png")(picture, record);
    handler.ShareFile("/x", "jpeg")(picture, record);
    // Three actions ran, two of them on the same picture, and each must show up as a separate
    // pending request.
    const std::vector<std::string> ids = AssetSaveWrappers::PendingIds();
    ASSERT_EQ(ids.size(), 3u) << "each call has an asset id of its own";
    for (const std::string& id : ids) {
        engine::Guid guid;
        EXPECT_TRUE(engine::Guid::TryParse(id, guid)) << id;
    }
    // Nothing may be reported before the bridge answers; starting a request is not yet a success.
    EXPECT_TRUE(outcomes.empty());
    // Answers one request out of three. The JSON must reach the completion unchanged, and the
    // other two must go on waiting.
    AssetSaveWrappers::AssetSavedCallback(ids[1], R"({"status":"success"})", true);
    ASSERT_EQ(outcomes.size(), 1u);
    EXPECT_EQ(outcomes[0], std::make_pair(FileHandlerStatus::Success, std::string(R"({"status":"success"})")));
    EXPECT_EQ(AssetSaveWrappers::Pending(), 2u);
    // Kinds the photo library does not take fail at once, once each.
    handler.SaveFile("t", "script", "pdf")(script, record);
    handler.ShareFile("/x", "")(script, record);
    ASSERT_EQ(outcomes.size(), 3u);
    EXPECT_EQ(outcomes[1].first, FileHandlerStatus::Failure);
    EXPECT_EQ(engine::Json::parse(outcomes[1].second).at("message"), "Unhandled type sent for save");
    EXPECT_EQ(engine::Json::parse(outcomes[2].second).at("message"), "Unhandled type sent for share");
    // Still two: the unsupported kinds were turned away without becoming requests.
    EXPECT_EQ(AssetSaveWrappers::Pending(), 2u);
    // The two requests left hold a completion that refers to this test's local variables, so they
    // must not stay behind after it returns.
    AssetSaveWrappers::Clear();
}

} // namespace
} // namespace qv
