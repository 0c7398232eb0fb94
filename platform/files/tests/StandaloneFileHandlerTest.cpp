/*
 * Checks the desktop file handler against a scripted dialog backend and real files in a temporary
 * folder. The fixture installs the backend, a test sets the answer that the next dialog gives, and
 * the test then compares the reported result with the files on disk and the log of dialogs asked.
 * Saving, sharing and browsing answer within the call. Opening answers through the shared callback
 * queue, so its test has to drain that queue while it waits. The backend and the queue are shared
 * by the whole process, which is why the fixture resets them.
 */
#include "platform/files/StandaloneFileHandler.h"

#include "engine/Guid.h"
#include "native/CallbackQueue.h"
#include "native/QuorvaneFileBrowser.h"
#include "render/FileContainer.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <thread>

namespace qv {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// A file that can't be opened reads as empty text, the same as an empty file. Binary mode keeps
// line endings as they were written.
std::string ReadAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Answers each dialog at once with a preset path and logs the request as one line of text, so a
// test can check both the result and which dialogs were asked for.
class ScriptedDialogs : public native::FileDialogBackend {
public:
    std::string openAnswer, saveAnswer;
    std::vector<std::string> asked;
    // Holds the result of the latest Open alone; Save doesn't touch it.
    bool onMainThread = false;
    // Taken when the fixture builds this object, which happens on the thread that runs the test
    // body.
    std::thread::id mainThread = std::this_thread::get_id();
    std::string Open(const std::string& title, const std::string& folder, const std::vector<std::string>& filters) override {
        onMainThread = std::this_thread::get_id() == mainThread;
        // Only the first filter is logged. The folder "/home/me" and the filters {"wav"} end the
        // line with "/home/me wav"; an empty filter list leaves a trailing space.
        asked.push_back("open " + title + " " + folder + " " + (filters.empty() ? "" : filters[0]));
        return openAnswer;
    }
    // The unnamed third argument is not logged, so these tests can't tell what the handler passes
    // there.
    std::string Save(const std::string& title, const std::string& name, const std::string&, const std::string& extension) override {
        asked.push_back("save " + title + " " + name + " " + extension);
        return saveAnswer;
    }
};

class DesktopHandlerTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The fresh GUID keeps test runs that overlap out of each other's folder, which TearDown
        // removes whole.
        folder = fs::temp_directory_path() / ("desktop-handler-" + engine::Guid::NewGuid().ToString('N'));
        fs::create_directories(folder);
        // Callbacks left in the queue by an earlier test would otherwise run in this test's Drain,
        // with references to locals that are gone.
        native::CallbackQueue::Shared().SetWakeUp(nullptr);
        native::CallbackQueue::Shared().Clear();
        native::SetFileDialogBackend(dialogs);
    }
    void TearDown() override {
        native::SetFileDialogBackend(nullptr);
        fs::remove_all(folder);
    }
    FileContainer File(const std::string& name, const std::string& content) {
        // The temporary stream closes at the end of this statement, so the content is on disk
        // before the container is handed out.
        std::ofstream(folder / name, std::ios::binary) << content;
        FileContainer file;
        file.SetFilePath((folder / name).string());
        return file;
    }
    fs::path folder;
    std::shared_ptr<ScriptedDialogs> dialogs = std::make_shared<ScriptedDialogs>();
};

TEST_F(DesktopHandlerTest, SavingCopiesTheFileOverWhatIsThereAndRemembersThePath) {
    StandaloneFileHandler handler;
    const fs::path target = folder / "out" / "Film.mp4";
    // The folder has to exist beforehand: a save into a missing one is expected to fail in the
    // next test.
    fs::create_directories(target.parent_path());
    // The old text has 13 characters and the new one 12, so a copy that didn't truncate would
    // leave an extra "m" at the end.
    std::ofstream(target) << "an older film";
    dialogs->saveAnswer = target.string();
    // The dialog runs inside SaveFile; the returned action does the copying later, to the path
    // chosen here.
    IFileHandler::FileAction save = handler.SaveFile("Save the film", "Film", "mp4");
    ASSERT_TRUE(save);
    EXPECT_EQ(handler.FilePath(), target.string()) << "the dialog is modal";
    std::optional<std::pair<FileHandlerStatus, std::string>> done;
    save(File("new.mp4", "the new film"), [&](FileHandlerStatus s, const std::string& json) { done.emplace(s, json); });
    // No queue is drained before this, so the action must have answered before it returned.
    ASSERT_TRUE(done);
    EXPECT_EQ(*done, std::make_pair(FileHandlerStatus::Success, std::string("{}")));
    EXPECT_EQ(ReadAll(target), "the new film");
    EXPECT_EQ(dialogs->asked, std::vector<std::string>{"save Save the film Film mp4"});
}

TEST_F(DesktopHandlerTest, ASaveWithoutAPathOrFolderAndEveryShareFail) {
    StandaloneFileHandler handler;
    // The empty answer gives no path at all; the second names a file in a folder that was never
    // made.
    for (const std::string& answer : {std::string(), (folder / "missing" / "x.pdf").string()}) {
        dialogs->saveAnswer = answer;
        std::optional<FileHandlerStatus> status;
        handler.SaveFile("Save", "x", "pdf")(File("a.pdf", "pdf"), [&](FileHandlerStatus s, const std::string& json) {
            status = s;
            EXPECT_EQ(json, "{}");
        });
        EXPECT_EQ(status, FileHandlerStatus::Failure) << answer;
    }
    std::optional<std::pair<FileHandlerStatus, std::string>> shared;
    // Sharing still returns an action that can be called, and the failure comes through its
    // callback.
    handler.ShareFile("/x.mp4", "mp4")(File("b.mp4", "film"), [&](FileHandlerStatus s, const std::string& json) { shared.emplace(s, json); });
    EXPECT_EQ(shared, std::make_pair(FileHandlerStatus::Failure, std::string("{}")));
    // The two requests are the two passes of the save loop above.
    EXPECT_EQ(dialogs->asked.size(), 2u) << "sharing opens nothing";

    std::vector<std::pair<std::string, std::string>> browsed;
    // Browsing is answered by the save dialog. The file is never created here, so a chosen path
    // counts as valid without existing.
    dialogs->saveAnswer = "/somewhere/a.quor";
    handler.BrowseFiles("t", "a", "/home", "quor", [&](const std::string& p, const std::string& m) { browsed.emplace_back(p, m); });
    dialogs->saveAnswer = "";
    handler.BrowseFiles("t", "a", "/home", "quor", [&](const std::string& p, const std::string& m) { browsed.emplace_back(p, m); });
    EXPECT_EQ(browsed, (std::vector<std::pair<std::string, std::string>>{{"/somewhere/a.quor", "Selected valid path."},
                                                                           {"", "Error browsing path."}}));
}

TEST_F(DesktopHandlerTest, OpeningWaitsOffTheMainThreadAndAnswersOnIt) {
    StandaloneFileHandler handler;
    const FileContainer picked = File("picked.wav", "RIFF");
    struct Answer {
        std::string path, message;
        bool onMainThread;
    };
    std::vector<Answer> answers;
    const auto record = [&](const std::string& p, const std::string& m) {
        answers.push_back({p, m, std::this_thread::get_id() == dialogs->mainThread});
    };
    dialogs->openAnswer = picked.GetFilePath();
    handler.OpenFile("Import audio file", "/home/me", {"wav"}, record);
    // Both waits share this one deadline, so a lost answer ends in the size check below instead of
    // a hang.
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (answers.empty() && std::chrono::steady_clock::now() < deadline) {
        native::CallbackQueue::Shared().Drain();
        std::this_thread::sleep_for(5ms);
    }
    // Changed only after the first answer has arrived, so the first request can't pick up the
    // second path. The file is never created, which leads to the error message.
    dialogs->openAnswer = (folder / "gone.wav").string();
    handler.OpenFile("Import audio file", "/home/me", {"wav"}, record);
    while (answers.size() < 2 && std::chrono::steady_clock::now() < deadline) {
        native::CallbackQueue::Shared().Drain();
        std::this_thread::sleep_for(5ms);
    }
    ASSERT_EQ(answers.size(), 2u);
    EXPECT_EQ(answers[0].path, picked.GetFilePath());
    EXPECT_EQ(answers[0].message, "Found file at path.");
    EXPECT_TRUE(answers[0].onMainThread);
    EXPECT_EQ(answers[1].message, "Error finding file path.");
    EXPECT_FALSE(dialogs->onMainThread);
    EXPECT_EQ(dialogs->asked[0], "open Import audio file /home/me wav") << "the caller's folder is passed on";
}

} // namespace
} // namespace qv
