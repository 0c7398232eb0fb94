/*
 * Drives PageFileDialogs with a fake page and a hand-pumped main thread, and the dialog library's
 * entries with a recording backend. In the fixture a dialog blocks on a second thread while the
 * test thread pumps posted calls, reads the event sent to the page and plays the page's replies
 * through Answer. The mutex guards only the queue of posted calls; the events and published paths
 * are filled by calls that Pump runs. Since the dialog's id is read from the first event, a test
 * that opens several dialogs clears the events between them.
 */
#include "platform/desktop/PageFileDialogs.h"
#include "platform/desktop/QuorvaneFileBrowser.h"

#include "engine/Guid.h"
#include "native/QuorvaneFileBrowser.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <future>
#include <iterator>
#include <stdexcept>
#include <thread>

namespace qv {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

std::string ReadAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Encodes the upload pieces independently of DecodeBase64, which the tests also check. Three bytes
// become four characters and a short last group is padded: "ab" makes the triple 0x616200 and so
// "YWI=".
std::string Base64(const std::string& bytes) {
    static const char* alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    for (std::size_t i = 0; i < bytes.size(); i += 3) {
        const std::uint32_t a = static_cast<std::uint8_t>(bytes[i]);
        const std::uint32_t b = i + 1 < bytes.size() ? static_cast<std::uint8_t>(bytes[i + 1]) : 0;
        const std::uint32_t c = i + 2 < bytes.size() ? static_cast<std::uint8_t>(bytes[i + 2]) : 0;
        const std::uint32_t triple = (a << 16) | (b << 8) | c;
        out += alphabet[(triple >> 18) & 63];
        out += alphabet[(triple >> 12) & 63];
        out += i + 1 < bytes.size() ? alphabet[(triple >> 6) & 63] : '=';
        out += i + 2 < bytes.size() ? alphabet[triple & 63] : '=';
    }
    return out;
}

// The page and the main thread in one: posted calls run when Pump is called, page events are kept.
class PageDialogsTest : public ::testing::Test {
protected:
    // The limits are tiny, 64 bytes for a file and 16 for a piece, so a test can reach or pass
    // them with short strings. The folder has a fresh name for each test, so runs side by side do
    // not share files.
    void SetUp() override {
        folder = fs::temp_directory_path() / ("page-dialogs-" + engine::Guid::NewGuid().ToString('N'));
        limits.maxUploadBytes = 64;
        limits.maxChunkBytes = 16;
        dialogs = std::make_shared<PageFileDialogs>(
            folder.string(),
            [this](std::function<bool()> call) {
                // Dialogs post from their own thread while the test thread pumps, so the queue
                // needs the lock.
                std::lock_guard lock(mutex);
                posted.push_back(std::move(call));
            },
            limits);
        dialogs->SetPage(
            [this](const std::string& name, const std::string& json) {
                // False tells the dialogs that no page took the event, and nothing is recorded
                // then.
                if (!pageThere) return false;
                events.emplace_back(name, engine::Json::parse(json));
                return true;
            },
            [this](const std::string& path) -> std::optional<std::string> {
                published.push_back(path);
                // The made-up address keeps the file's extension, so a saved "x.pdf" and its
                // published address can be compared.
                return "PreviewCapture/x" + fs::path(path).extension().string();
            });
    }
    void TearDown() override {
        // The dialogs go first, so that they are released before their folder is deleted.
        dialogs.reset();
        std::error_code ec;
        fs::remove_all(folder, ec);
    }
    // Runs what was posted; held calls that decline stay.
    void Pump() {
        std::vector<std::function<bool()>> calls;
        {
            std::lock_guard lock(mutex);
            // The queue is emptied under the lock but the calls run without it: a call that posts
            // again would otherwise lock the same mutex twice and hang.
            calls.swap(posted);
        }
        std::vector<std::function<bool()>> kept;
        for (auto& call : calls) {
            // False means "not yet"; the call is kept for the next Pump and runs at most once in
            // this one.
            if (!call()) kept.push_back(std::move(call));
        }
        std::lock_guard lock(mutex);
        // Declined calls go back in front of those posted meanwhile, which keeps the order of
        // posting.
        posted.insert(posted.begin(), kept.begin(), kept.end());
    }
    // Starts an open dialog on another thread and waits until the page was asked.
    std::future<std::string> OpenAndWaitForThePage(std::vector<std::string> extensions = {"quor"}) {
        // Open blocks until an answer comes from the test thread, so it must have a thread of its
        // own; a deferred launch would not start before get().
        auto answer = std::async(std::launch::async, [this, extensions] { return dialogs->Open("Import", "/home", extensions); });
        // Gives up after 500 rounds of 5 ms, about 2.5 seconds plus the calls' own time. An event
        // left from an earlier dialog would end the loop at once, hence the clearing in the tests.
        for (int i = 0; i < 500 && events.empty(); ++i) {
            Pump();
            std::this_thread::sleep_for(5ms);
        }
        return answer;
    }
    // Collects the dialog's path and pumps once more, so that calls posted while the dialog was
    // ending have run before the caller looks at the events.
    std::string Finish(std::future<std::string>& answer) {
        EXPECT_EQ(answer.wait_for(5s), std::future_status::ready);
        const std::string path = answer.get();
        Pump();
        return path;
    }
    // Reads the first event only; at() throws when no event has arrived.
    std::uint64_t AskedId() const { return events.at(0).second.at("id").get<std::uint64_t>(); }

    fs::path folder;
    PageFileDialogs::Limits limits;
    std::shared_ptr<PageFileDialogs> dialogs;
    std::mutex mutex;
    std::vector<std::function<bool()>> posted;
    bool pageThere = true;
    std::vector<std::pair<std::string, engine::Json>> events;
    std::vector<std::string> published;
};

// Plays a whole upload: begin, three pieces, end. The content is 35 bytes, so the pieces hold 16,
// 16 and 3, which also shows that a piece of exactly the limit is accepted.
TEST_F(PageDialogsTest, TheChosenFileArrivesInPiecesAndItsPathIsTheAnswer) {
    auto answer = OpenAndWaitForThePage({"QUOR"});
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].first, "OpenFileDialog");
    const engine::Json& asked = events[0].second;
    EXPECT_EQ(asked["state"], "open");
    EXPECT_EQ(asked["title"], "Import");
    EXPECT_EQ(asked["directory"], "/home") << "the caller's folder is passed on";
    // The caller asked for "QUOR"; the page receives it in lower case.
    EXPECT_EQ(asked["extensions"], engine::Json::array({"quor"}));
    const std::uint64_t id = AskedId();
    const std::string content = "PK\x03\x04 a package of twenty-nine bytes";
    // The name tries to climb out of its folder; only its last part may survive, as the file name
    // check below shows.
    dialogs->Answer({{"id", id}, {"state", "begin"}, {"name", "../My Film.quor"}, {"size", content.size()}});
    dialogs->Answer({{"id", id}, {"state", "chunk"}, {"offset", 0}, {"data", Base64(content.substr(0, 16))}});
    dialogs->Answer({{"id", id}, {"state", "chunk"}, {"offset", 16}, {"data", Base64(content.substr(16, 16))}});
    dialogs->Answer({{"id", id}, {"state", "chunk"}, {"offset", 32}, {"data", Base64(content.substr(32))}});
    dialogs->Answer({{"id", id}, {"state", "end"}});
    const std::string path = Finish(answer);
    ASSERT_FALSE(path.empty());
    EXPECT_EQ(fs::path(path).filename(), "My Film.quor");
    // The file lies two folders below the fixture's own, so equal names from different dialogs
    // need not collide.
    EXPECT_EQ(fs::path(path).parent_path().parent_path().parent_path(), folder);
    EXPECT_EQ(ReadAll(path), content);
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[1].second, (engine::Json{{"id", id}, {"state", "closed"}, {"chosen", true}}));
    // An id is good for one dialog only: after "end" the same message is refused with an
    // exception.
    EXPECT_THROW(dialogs->Answer({{"id", id}, {"state", "end"}}), std::invalid_argument) << "the dialog is over";
    EXPECT_EQ(dialogs->Waiting(), 0u);
}

// A file's extension is matched whatever its case, the file's or the caller's.
TEST_F(PageDialogsTest, APickedFilesExtensionMatchesWhateverItsCase) {
    for (const char* name : {"TONE.WAV", "Tone.Wav", "tone.wav"}) {
        // Without this, AskedId would return the id of the previous round's dialog.
        events.clear();
        auto answer = OpenAndWaitForThePage({"wav"});
        ASSERT_EQ(events.size(), 1u) << name;
        const std::uint64_t id = AskedId();
        // Nine bytes that are no real sound are enough, because the upload is judged by its name
        // and sizes here.
        const std::string content = "RIFF four";
        dialogs->Answer({{"id", id}, {"state", "begin"}, {"name", name}, {"size", content.size()}});
        dialogs->Answer({{"id", id}, {"state", "chunk"}, {"offset", 0}, {"data", Base64(content)}});
        dialogs->Answer({{"id", id}, {"state", "end"}});
        const std::string path = Finish(answer);
        ASSERT_FALSE(path.empty()) << name << " was refused";
        EXPECT_EQ(fs::path(path).filename(), name);
        EXPECT_EQ(ReadAll(path), content);
    }
}

// Runs each bad upload through a new dialog. The messages before the last must be accepted, the
// last must throw, and the blocked Open must then return an empty path with the upload's file
// gone.
TEST_F(PageDialogsTest, ABrokenUploadEndsItsDialogWithNoPathAndNoFile) {
    struct Case {
        const char* what;
        std::vector<engine::Json> answers;  // the last one is refused
    };
    // The sizes sit close to the fixture's limits: 65 is one over the 64 allowed, and 24 bytes fit
    // the announced 60 but not a piece of 16. "YWJj" decodes to the 3 bytes "abc", so offset 3 is
    // ahead of the 0 bytes received, an announced 2 is exceeded and an announced 6 is not reached
    // at "end".
    const std::vector<Case> cases = {
        {"larger than the limit", {{{"state", "begin"}, {"name", "a.quor"}, {"size", 65}}}},
        {"another kind of file", {{{"state", "begin"}, {"name", "a.exe"}, {"size", 4}}}},
        {"a chunk before begin", {{{"state", "chunk"}, {"offset", 0}, {"data", "YWJj"}}}},
        {"out of order", {{{"state", "begin"}, {"name", "a.quor"}, {"size", 6}}, {{"state", "chunk"}, {"offset", 3}, {"data", "YWJj"}}}},
        {"not base64", {{{"state", "begin"}, {"name", "a.quor"}, {"size", 6}}, {{"state", "chunk"}, {"offset", 0}, {"data", "YW*j"}}}},
        {"a piece too large", {{{"state", "begin"}, {"name", "a.quor"}, {"size", 60}}, {{"state", "chunk"}, {"offset", 0}, {"data", Base64(std::string(24, 'x'))}}}},
        {"longer than announced", {{{"state", "begin"}, {"name", "a.quor"}, {"size", 2}}, {{"state", "chunk"}, {"offset", 0}, {"data", "YWJj"}}}},
        {"shorter than announced", {{{"state", "begin"}, {"name", "a.quor"}, {"size", 6}}, {{"state", "chunk"}, {"offset", 0}, {"data", "YWJj"}}, {{"state", "end"}}}},
        {"an unknown state", {{{"state", "begin"}, {"name", "a.quor"}, {"size", 6}}, {{"state", "later"}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        events.clear();
        auto answer = OpenAndWaitForThePage();
        ASSERT_EQ(events.size(), 1u);
        const std::uint64_t id = AskedId();
        for (std::size_t i = 0; i < c.answers.size(); ++i) {
            engine::Json message = c.answers[i];
            // The id is known only once the page has been asked, so it is added to a copy of the
            // table's message.
            message["id"] = id;
            if (i + 1 < c.answers.size()) {
                dialogs->Answer(message);
            } else {
                // The throw informs the page's side; the caller of Open learns of the same failure
                // by the empty path checked below.
                EXPECT_THROW(dialogs->Answer(message), std::invalid_argument);
            }
        }
        EXPECT_EQ(Finish(answer), "");
        // The uploads folder itself may remain, but it has to be empty.
        EXPECT_FALSE(fs::exists(folder / "uploads") && !fs::is_empty(folder / "uploads")) << "nothing is left";
    }
}

// Goes through the ways a dialog ends without a file: the user cancels, no page is there, the page
// is reloaded, time runs out, and everything is shut down. Each must release the blocked Open with
// an empty path instead of leaving its thread waiting.
TEST_F(PageDialogsTest, CancelNoPageTimeOutAndShutdownEachAnswerNoPath) {
    {
        auto answer = OpenAndWaitForThePage();
        dialogs->Answer({{"id", AskedId()}, {"state", "cancel"}});
        EXPECT_EQ(Finish(answer), "");
        EXPECT_EQ(events.back().second["chosen"], false);
    }
    {
        events.clear();
        pageThere = false;
        auto answer = std::async(std::launch::async, [this] { return dialogs->Open("Import", "", {}); });
        // With no page no event is recorded, so the helper that waits for one cannot be used. This
        // loop pumps for up to 100 waits of 10 ms, until Open gives up by itself.
        for (int i = 0; i < 100 && answer.wait_for(10ms) != std::future_status::ready; ++i) Pump();
        EXPECT_EQ(Finish(answer), "") << "without a page there is nothing to pick";
        pageThere = true;
    }
    {
        events.clear();
        auto answer = OpenAndWaitForThePage();
        // Ends the dialogs now waiting but leaves the object usable, which the next dialog proves.
        dialogs->CancelWaiting();
        EXPECT_EQ(Finish(answer), "") << "the page was reloaded";
        events.clear();
        auto next = OpenAndWaitForThePage();
        ASSERT_EQ(events.size(), 1u) << "later dialogs still ask the page";
        dialogs->Answer({{"id", AskedId()}, {"state", "cancel"}});
        EXPECT_EQ(Finish(next), "");
    }
    {
        limits.pickTimeout = 150ms;
        // The limits are handed over at construction, so a changed timeout needs a new object.
        dialogs = std::make_shared<PageFileDialogs>(folder.string(), [this](std::function<bool()> call) {
            std::lock_guard lock(mutex);
            posted.push_back(std::move(call));
        }, limits);
        const auto started = std::chrono::steady_clock::now();
        // Open runs on the test thread itself, so nothing is pumped and no answer can come; only
        // the 150 ms timeout can end it. The bound of 3 seconds below leaves room for a slow
        // machine.
        EXPECT_EQ(dialogs->Open("Import", "", {}), "") << "nobody answered in time";
        EXPECT_LT(std::chrono::steady_clock::now() - started, 3s);
    }
    {
        limits.pickTimeout = std::chrono::minutes(10);
        // Posted calls are thrown away and the pick timeout is ten minutes, so CancelAll alone can
        // end this dialog within the 5 seconds allowed.
        dialogs = std::make_shared<PageFileDialogs>(folder.string(), [](std::function<bool()>) {}, limits);
        auto answer = std::async(std::launch::async, [this] { return dialogs->Open("Import", "", {}); });
        // Gives the other thread time to enter Open, so that a waiting dialog is what gets
        // cancelled.
        std::this_thread::sleep_for(50ms);
        dialogs->CancelAll();
        ASSERT_EQ(answer.wait_for(5s), std::future_status::ready);
        EXPECT_EQ(answer.get(), "");
    }
}

// Save does not wait for the page: it returns a path for the caller to write to and leaves a
// posted call behind, which declines until the file exists and then offers it once.
TEST_F(PageDialogsTest, ASavedFileIsOfferedToThePageOnceItIsWritten) {
    const std::string path = dialogs->Save("Quorvane", "A Morning/Visit", "/ignored", "pdf");
    ASSERT_FALSE(path.empty());
    // The slash in the proposed name becomes an underscore, so it cannot name a subfolder, and the
    // extension is appended.
    EXPECT_EQ(fs::path(path).filename(), "A Morning_Visit.pdf");
    EXPECT_TRUE(fs::is_directory(fs::path(path).parent_path()));
    Pump();
    EXPECT_TRUE(events.empty()) << "nothing to offer before it is written";
    // The unnamed stream closes at the end of this statement, so the whole file is on disk before
    // the next Pump.
    std::ofstream(path) << "%PDF-1.4";
    Pump();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].first, "SaveFileDialog");
    EXPECT_EQ(events[0].second, (engine::Json{{"name", "A Morning_Visit.pdf"}, {"url", "PreviewCapture/x.pdf"}}));
    EXPECT_EQ(published, std::vector<std::string>{path});
    Pump();
    EXPECT_EQ(events.size(), 1u) << "offered once";
}

// Checks that a posted call does not stay in the queue for good. Before the 50 ms deadline it
// declines and is kept; after the sleep of 80 ms it reports itself finished, without any event for
// the page.
TEST_F(PageDialogsTest, ASaveThatWasNeverWrittenIsGivenUpAtItsDeadline) {
    limits.saveTimeout = 50ms;
    dialogs = std::make_shared<PageFileDialogs>(folder.string(), [this](std::function<bool()> call) {
        std::lock_guard lock(mutex);
        posted.push_back(std::move(call));
    }, limits);
    dialogs->Save("Quorvane", "never", "", "quor");
    Pump();
    EXPECT_EQ(posted.size(), 1u);
    std::this_thread::sleep_for(80ms);
    Pump();
    EXPECT_TRUE(posted.empty());
    EXPECT_TRUE(events.empty());
}

TEST(PageFileDialogs, Base64AndUploadNames) {
    // Empty text decodes to empty bytes, which is different from the nullopt of bad text. The
    // refused ones have a wrong length, too much padding, padding before the end, a space, or a
    // character outside the alphabet. "AP8=" holds a zero byte, so its expected string needs an
    // explicit length.
    const std::vector<std::pair<std::string, std::optional<std::string>>> decoded = {
        {"", std::string()}, {"YQ==", std::string("a")}, {"YWI=", std::string("ab")}, {"YWJj", std::string("abc")},
        {"AP8=", std::string("\x00\xff", 2)}, {"YQ=", std::nullopt}, {"Y===", std::nullopt}, {"YQ==YWJj", std::nullopt},
        {"Y=Jj", std::nullopt}, {"YW J", std::nullopt}, {"YWJ-", std::nullopt}};
    for (const auto& [text, bytes] : decoded) EXPECT_EQ(PageFileDialogs::DecodeBase64(text), bytes) << text;
    // Both kinds of slash end a folder part, outer spaces and the leading dot go, and a name with
    // nothing left becomes "upload". The cut at 120 characters takes the extension of the long
    // name with it.
    const std::vector<std::pair<std::string, std::string>> names = {
        {"Film.quor", "Film.quor"}, {"C:\\Users\\me\\Film.quor", "Film.quor"}, {"../../etc/passwd", "passwd"},
        {"..", "upload"}, {"", "upload"}, {" .hidden ", "hidden"}, {"a\nb$c.wav", "a_b_c.wav"},
        {std::string(300, 'x') + ".wav", std::string(120, 'x')}};
    for (const auto& [name, safe] : names) EXPECT_EQ(PageFileDialogs::SafeUploadName(name), safe) << name;
}

// The dialog library's entries with a backend that records what it was asked.
class RecordingBackend : public native::FileDialogBackend {
public:
    std::vector<std::string> asked;
    std::string answer;
    std::string Open(const std::string& title, const std::string& folder, const std::vector<std::string>& extensions) override {
        // One line per request makes the order and the arguments comparable at once, as in "open
        // Open [/home/me] wav mp3".
        std::string line = "open " + title + " [" + folder + "]";
        for (const auto& e : extensions) line += " " + e;
        asked.push_back(line);
        return answer;
    }
    std::string Save(const std::string& title, const std::string& name, const std::string& folder, const std::string& extension) override {
        asked.push_back("save " + title + " " + name + " [" + folder + "] " + extension);
        return answer;
    }
};

TEST(QuorvaneFileBrowser, TheEntriesPassTheArgumentsAndAnswerByByteCount) {
    // Has to come before a backend is set, since the backend is shared by the whole process.
    EXPECT_EQ(QuorvaneFileBrowser::OpenFile("Open", "/tmp", {"wav"}), "") << "no backend, no path";
    auto backend = std::make_shared<RecordingBackend>();
    native::SetFileDialogBackend(backend);
    // The accented letters take two bytes each in UTF-8, so a length counted in characters would
    // cut the path short.
    backend->answer = "/tmp/Ünïcode name.wav";
    EXPECT_EQ(QuorvaneFileBrowser::OpenFile("Open", "/home/me", {"wav", "mp3"}), "/tmp/Ünïcode name.wav");
    backend->answer = "";
    EXPECT_EQ(QuorvaneFileBrowser::SaveFile("Save", "Film", "/home/me", "pdf"), "");
    const char* extensions[] = {"a", "b", nullptr};
    std::int32_t count = -1;
    backend->answer = "/x";
    // The leading colons choose the library's global function. The count of 5 is larger than the
    // list, whose third entry is null, and the null folder must arrive as an empty string.
    const char* bytes = ::OpenFileDialog("T", nullptr, extensions, 5, &count);
    // Takes the length from the count the entry filled in, not from a terminating zero.
    EXPECT_EQ(std::string(bytes, static_cast<std::size_t>(count)), "/x");
    EXPECT_EQ(backend->asked, (std::vector<std::string>{"open Open [/home/me] wav mp3", "save Save Film [/home/me] pdf",
                                                        "open T [] a b"}))
        << "a count past the list's end stops at its null entry";
    // Takes the recorder out again, so that later tests in this process start without a backend.
    native::SetFileDialogBackend(nullptr);
}

} // namespace
} // namespace qv
