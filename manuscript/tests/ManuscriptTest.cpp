/*
 * Checks Manuscript through real files: the fixture gives a test its own temporary folder, Open
 * writes a .quordoc JSON document there and initializes a Manuscript on it, and the assertions
 * compare the object's state with what is read back from disk. A save takes its instructions
 * either from a document passed in or from a list loaded earlier, so tests that save a freshly
 * opened manuscript hand over the parsed document. Member order is part of the expected format and
 * is compared as well as the values. Write failures are simulated by swapping the manuscript's
 * file handle for one whose streams break at a chosen point.
 */
#include "manuscript/Manuscript.h"

#include "engine/Guid.h"
#include "engine/Scene.h"
#include "host/files/FileStream.h"
#include "host/files/NormalFileHandle.h"
#include "host/files/NormalFileWrapper.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

namespace qv {
namespace {

namespace fs = std::filesystem;

// Used both as the file name and as the expected ID, so it has to equal the "id" inside the
// old-document fixture.
const std::string OLD_ID = "5b0c1a52-3a7e-4f43-9c1e-2f6a7d1c0b11";

// Binary mode keeps the bytes as they are, so texts can be compared exactly. A file that can't be
// opened gives an empty string, not an error.
std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Replaces an existing file. The stream is a temporary that closes at the end of its statement, so
// the text is on disk when the function returns.
void WriteFile(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

// Lists member names in iteration order. The expected lists in the tests are not alphabetical, so
// these checks rely on engine::Json keeping the order in which members were inserted or parsed.
std::vector<std::string> Keys(const engine::Json& object) {
    std::vector<std::string> keys;
    for (auto it = object.begin(); it != object.end(); ++it) keys.push_back(it.key());
    return keys;
}

// Header members as the library reads them: everything before "voicerecordings" or "contents".
engine::Json HeaderOf(const engine::Json& document) {
    engine::Json header = engine::Json::object();
    for (auto it = document.begin(); it != document.end(); ++it) {
        // Leaves the loop instead of skipping the member, so a header member placed after either
        // of these two is not seen. Test documents must put theirs first.
        if (it.key() == "voicerecordings" || it.key() == "contents") break;
        header[it.key()] = it.value();
    }
    return header;
}

class ManuscriptTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The fresh GUID keeps tests that run at the same time out of each other's folders, and
        // lets a test count the files in root exactly.
        root = fs::temp_directory_path() / ("manu-" + engine::Guid::NewGuid().ToString('N'));
        fs::create_directories(root);
        store = std::make_unique<NormalFileWrapper>(root.string());
        parent = scene.CreateObject("Manuscripts");
    }
    void TearDown() override { fs::remove_all(root); }

    // Overwrites an earlier document with the same id and makes a new scene object per call, so a
    // loop can start again from the original text.
    Manuscript* Open(const std::string& id, const std::string& text) {
        WriteFile(root / (id + ".quordoc"), text);
        return OpenExisting(id);
    }
    // Expects the document to be on disk already. The two empty lists are the wav and phoneme
    // files; the duplicate test supplies real ones through a second Initialize.
    Manuscript* OpenExisting(const std::string& id) {
        auto header = std::make_shared<engine::Json>(HeaderOf(engine::Json::parse(ReadFile(root / (id + ".quordoc")))));
        Manuscript* m = scene.CreateObject("m", &parent->GetTransform())->AddComponent<Manuscript>();
        m->Initialize(header, store->FindFile("", id + ".quordoc"), store->FindFile("", id + ".png"), {}, {}, store.get(),
                      nullptr, nullptr);
        return m;
    }
    // Parses the file anew on each call, so it shows what was really saved and not what the object
    // holds in memory.
    engine::Json Document(const std::string& id) { return engine::Json::parse(ReadFile(root / (id + ".quordoc"))); }

    fs::path root;
    std::unique_ptr<NormalFileWrapper> store;
    // Declared after store and therefore destroyed before it, so the manuscripts in the scene are
    // gone before the store whose raw pointer they were given.
    engine::Scene scene;
    engine::Object* parent = nullptr;
};

TEST_F(ManuscriptTest, HeaderIsReadFromTheDocument) {
    Manuscript* m = Open(OLD_ID, ReadFile(fs::path(QV_TEST_FIXTURES) / "old-document.quordoc"));
    EXPECT_EQ(m->ID, OLD_ID);
    EXPECT_EQ(m->Name, "Picnic");
    EXPECT_EQ(m->CreationTime, "03/14/2025 09:26:53");
    EXPECT_EQ(static_cast<int>(m->AspectRatio), 2);
    // -1 stands for "no length"; a save turns it into a null "lengthSeconds".
    EXPECT_EQ(m->PlayLength, -1);
    EXPECT_EQ(m->GetObject().Name(), "Picnic");
    EXPECT_FALSE(m->GetFeatureConfig().has_value());
}

TEST_F(ManuscriptTest, BadIntegersInTheHeaderFail) {
    // "12.5" and "12s" both start with a valid number. A conversion that stops at the first odd
    // character would accept them as 12, so the whole string has to be checked.
    for (const char* bad : {R"({"id": "x", "aspectRatio": "wide"})", R"({"id": "x", "lengthSeconds": "12.5"})",
                            R"({"id": "x", "lengthSeconds": "12s"})"}) {
        Manuscript* m = scene.CreateObject("m")->AddComponent<Manuscript>();
        EXPECT_THROW(m->Initialize(std::make_shared<engine::Json>(engine::Json::parse(bad)), nullptr, nullptr, {}, {},
                                   store.get(), nullptr, nullptr),
                     std::invalid_argument)
            << bad;
    }
}

TEST_F(ManuscriptTest, RoundTripKeepsMembersInOrder) {
    const std::string text = ReadFile(fs::path(QV_TEST_FIXTURES) / "old-document.quordoc");
    Manuscript* m = Open(OLD_ID, text);
    const engine::Json old = engine::Json::parse(text);
    // Nothing has loaded the instruction list yet, so the parsed document is passed in as the
    // source of the entries.
    m->SaveManuscript(&old);

    const std::string written = ReadFile(root / (OLD_ID + ".quordoc"));
    const engine::Json doc = engine::Json::parse(written);
    EXPECT_EQ(Keys(doc), (std::vector<std::string>{"id", "name", "dateCreated", "dateUpdated", "thumbnail", "lengthSeconds",
                                                   "aspectRatio", "voicerecordings", "contents"}));
    EXPECT_EQ(doc["dateCreated"], "03/14/2025 09:26:53");
    // The value is the time of the save, so only its shape can be checked.
    EXPECT_TRUE(std::regex_match(doc["dateUpdated"].get<std::string>(), std::regex(R"(\d\d/\d\d/\d{4} \d\d:\d\d:\d\d)")));
    EXPECT_TRUE(doc["lengthSeconds"].is_null());
    EXPECT_EQ(doc["aspectRatio"], "2");
    EXPECT_EQ(doc["voicerecordings"], (engine::Json{"a1"})) << "\"TRUE\" counts, 1 does not";
    ASSERT_TRUE(doc["contents"].is_object()) << "a string form is written back as an object";
    EXPECT_EQ(Keys(doc["contents"]), (std::vector<std::string>{"selectedIndex", "instructions"}));
    // The index comes from the object, not from the passed document. Renaming the same fixture
    // ends with 1, because that path reads the selection from the entries first.
    EXPECT_EQ(doc["contents"]["selectedIndex"], 0) << "nothing loaded selected an index yet";
    EXPECT_EQ(doc["contents"]["instructions"].size(), 4u);
    // Searches the raw text, since indentation is lost once the document is parsed.
    EXPECT_NE(written.find("\n  \"name\": \"Picnic\""), std::string::npos) << "two-space indentation";

    // Read back: the same entries, in the same order, with the same members in the same order.
    auto again = Manuscript::ParseInstructionsToEntries(doc);
    auto first = Manuscript::ParseInstructionsToEntries(old);
    // Comparing dumped text makes the order of the members inside an entry count, not just their
    // values.
    std::vector<std::string> a, b;
    for (const SerializedEntry& e : *again) a.push_back(e.jToken->dump());
    for (const SerializedEntry& e : *first) b.push_back(e.jToken->dump());
    EXPECT_EQ(a, b);
    // A second save of the re-read document is the same text but for the save time.
    Manuscript* reread = OpenExisting(OLD_ID);
    reread->SaveManuscript(&doc);
    engine::Json second = Document(OLD_ID);
    // Two saves can fall in different seconds, so the time is levelled before comparing. Assigning
    // to an existing member leaves its position unchanged, which the dump comparison needs.
    second["dateUpdated"] = doc["dateUpdated"];
    EXPECT_EQ(second.dump(), doc.dump());
}

TEST_F(ManuscriptTest, ContentsAsStringOrObjectReadAlike) {
    // The index 7 is far beyond the single entry, whose only valid index is 0. Parsing must accept
    // this and leave the entry unselected.
    const engine::Json contents = {{"selectedIndex", 7}, {"instructions", {{{"type", "scene"}, {"parameters", engine::Json::object()}}}}};
    auto fromObject = Manuscript::ParseInstructionsToEntries({{"contents", contents}});
    auto fromString = Manuscript::ParseInstructionsToEntries({{"contents", contents.dump()}});
    ASSERT_EQ(fromObject->Count(), 1);
    ASSERT_EQ(fromString->Count(), 1);
    EXPECT_EQ(*fromObject->At(0)->Item.jToken, *fromString->At(0)->Item.jToken);
    EXPECT_FALSE(fromObject->At(0)->Item.Selected) << "selectedIndex beyond the last entry selects none";

    auto selected = Manuscript::ParseInstructionsToEntries(
        {{"contents", {{"instructions", {engine::Json::object(), engine::Json::object()}}}}});
    EXPECT_TRUE(selected->At(0)->Item.Selected) << "a missing selectedIndex means 0";
    EXPECT_EQ(selected->At(1)->Item.index, 1);

    // In turn: no contents, contents without instructions, instructions that are not an array, and
    // a contents string that is not JSON. The type of the exception is left open.
    for (const engine::Json& bad : {engine::Json::object(), engine::Json{{"contents", engine::Json::object()}},
                                   engine::Json{{"contents", {{"instructions", 3}}}}, engine::Json{{"contents", "{not json"}}}) {
        EXPECT_ANY_THROW(Manuscript::ParseInstructionsToEntries(bad)) << bad.dump();
    }
}

TEST_F(ManuscriptTest, HeaderMembersCarriedThroughASave) {
    Manuscript* m = Open("doc1", R"({"id": "doc1", "name": "N", "dateCreated": "01/02/2024 03:04:05", "thumbnail": "t",
        "lengthSeconds": "4200", "aspectRatio": "", "featureConfig": {"subtitles": 1},
        "contents": {"selectedIndex": 0, "instructions": []}})");
    EXPECT_EQ(m->PlayLength, 4200);
    EXPECT_EQ(static_cast<int>(m->AspectRatio), 1) << "empty means 1";
    // The 0 is deliberate input: the check below expects a zero setting to be written out, not
    // dropped as if it were unset.
    m->SetFeatureConfig({{"subtitles", 0}, {"watermark", 2}});
    const engine::Json data = Document("doc1");
    m->SaveManuscript(&data);
    const engine::Json doc = Document("doc1");
    // The opened text has no "voicerecordings", yet a save writes it, just before "contents".
    // "featureConfig" follows "aspectRatio".
    EXPECT_EQ(Keys(doc), (std::vector<std::string>{"id", "name", "dateCreated", "dateUpdated", "thumbnail", "lengthSeconds",
                                                   "aspectRatio", "featureConfig", "voicerecordings", "contents"}));
    EXPECT_EQ(doc["lengthSeconds"], "4200");
    EXPECT_EQ(doc["aspectRatio"], "1");
    EXPECT_EQ(doc["thumbnail"], "t");
    EXPECT_EQ(doc["featureConfig"], (engine::Json{{"subtitles", 0}, {"watermark", 2}}));
    // Our own null "lengthSeconds" reads back as "no length".
    Manuscript* other = Open("doc2", R"({"id": "doc2", "lengthSeconds": null, "contents": {"instructions": []}})");
    EXPECT_EQ(other->PlayLength, -1);
}

TEST_F(ManuscriptTest, PatchingAddsRecordingFlagsAndAGuidOnce) {
    auto entry = std::make_shared<engine::Json>(engine::Json{{"type", "dialogue"}, {"parameters", {{"text", "hi"}}}});
    Manuscript::PatchInstructionData(entry);
    const engine::Json& p = (*entry)["parameters"];
    EXPECT_EQ(Keys(p), (std::vector<std::string>{"text", "isRecorded", "playRecording", "GUID"}));
    EXPECT_EQ(p["isRecorded"], false);
    EXPECT_EQ(p["playRecording"], false);
    engine::Guid guid;
    ASSERT_TRUE(engine::Guid::TryParse(p["GUID"].get<std::string>(), guid));
    // Formatting the parsed value again and comparing pins the exact spelling of the GUID, which a
    // successful parse alone would not prove.
    EXPECT_EQ(p["GUID"].get<std::string>(), guid.ToString('D'));
    const engine::Json before = *entry;
    Manuscript::PatchInstructionData(entry);
    EXPECT_EQ(*entry, before) << "an entry with a GUID stays as it is";
    // An entry without parameters must stay untouched; patching may not create the member just to
    // hold the flags.
    auto noParameters = std::make_shared<engine::Json>(engine::Json{{"type", "scene"}});
    Manuscript::PatchInstructionData(noParameters);
    EXPECT_EQ(*noParameters, (engine::Json{{"type", "scene"}}));
}

TEST_F(ManuscriptTest, PageFormShowsEffectsAsDialogue) {
    Manuscript* m = Open(OLD_ID, ReadFile(fs::path(QV_TEST_FIXTURES) / "old-document.quordoc"));
    const engine::Json data = Document(OLD_ID);
    // Besides writing the file, this save leaves the entry list loaded, which the serialized form
    // and the check on entry 2 depend on.
    m->SaveManuscript(&data);
    m->SelectedIndex = 1;
    const engine::Json form = m->SerializeInstructions();
    EXPECT_EQ(Keys(form), (std::vector<std::string>{"selectedIndex", "instructions"}));
    EXPECT_EQ(form["selectedIndex"], 1);
    EXPECT_EQ(form["instructions"][2]["type"], "dialogue");
    // The change of type exists only in the form handed out. The stored entry keeps "effect", so a
    // later save does not lose it.
    EXPECT_EQ(m->SerializedInstructions()->At(2)->Item.jToken->at("type"), "effect");
}

// A stream that fails part way, as a full disk or a vanished store would.
class FailingStream : public Stream {
public:
    FailingStream(std::unique_ptr<Stream> inner, bool failOnWrite) : inner_(std::move(inner)), failOnWrite_(failOnWrite) {}
    bool CanRead() const override { return false; }
    bool CanSeek() const override { return false; }
    bool CanWrite() const override { return true; }
    std::int64_t Length() override { return inner_->Length(); }
    std::int64_t Position() override { return inner_->Position(); }
    void SetPosition(std::int64_t p) override { inner_->SetPosition(p); }
    std::size_t Read(std::span<std::uint8_t>, std::size_t, std::size_t) override { return 0; }
    // Passes on the first half before failing, so there is partial content to get rid of: for 5
    // bytes, 2 go through and then it throws. In the commit mode the other 3 follow and the write
    // succeeds.
    void Write(std::span<const std::uint8_t> buffer, std::size_t offset, std::size_t count) override {
        inner_->Write(buffer, offset, count / 2);
        if (failOnWrite_) throw IOException("No space left on device");
        inner_->Write(buffer, offset + count / 2, count - count / 2);
    }
    std::int64_t Seek(std::int64_t o, SeekOrigin s) override { return inner_->Seek(o, s); }
    void SetLength(std::int64_t l) override { inner_->SetLength(l); }
    void Flush() override { inner_->Flush(); }
    void Discard() override { inner_->Discard(); }
    // With failOnWrite the error has already come from Write, so closing is passed straight on.
    // Otherwise every write succeeded and this is the first point at which the caller learns of a
    // failure.
    void Close() override {
        if (failOnWrite_) return inner_->Close();
        // The commit fails: the pending content is dropped.
        inner_->Discard();
        inner_->Close();
        throw IOException("rename failed");
    }

private:
    std::unique_ptr<Stream> inner_;
    bool failOnWrite_;
};

class FailingHandle : public NormalFileHandle {
public:
    enum class Mode { NoStream, FailWrite, FailCommit };
    FailingHandle(const fs::path& path, Mode mode) : NormalFileHandle(path), mode_(mode) {}
    std::unique_ptr<Stream> GetFileStream(FileMode mode) override {
        // Reading stays intact so that only saving is affected; the other modes get the chosen
        // failure.
        if (mode == FileMode::Open) return NormalFileHandle::GetFileStream(mode);
        // A null stream carries no exception of its own, so the save has to notice it and raise
        // the IOException the test expects.
        if (mode_ == Mode::NoStream) return nullptr;
        return std::make_unique<FailingStream>(NormalFileHandle::GetFileStream(mode), mode_ == Mode::FailWrite);
    }

private:
    Mode mode_;
};

TEST_F(ManuscriptTest, FailedWriteLeavesTheOldDocumentAndReports) {
    const std::string original = ReadFile(fs::path(QV_TEST_FIXTURES) / "old-document.quordoc");
    for (auto mode : {FailingHandle::Mode::NoStream, FailingHandle::Mode::FailWrite, FailingHandle::Mode::FailCommit}) {
        SCOPED_TRACE(static_cast<int>(mode));
        Manuscript* m = Open(OLD_ID, original);
        // Swapped in after Open, so the header is loaded normally and only the save meets the
        // failure.
        m->FilePath = std::make_shared<FailingHandle>(root / (OLD_ID + ".quordoc"), mode);
        const engine::Json data = engine::Json::parse(original);
        EXPECT_THROW(m->SaveManuscript(&data), IOException);
        EXPECT_EQ(ReadFile(root / (OLD_ID + ".quordoc")), original);
        std::vector<std::string> names;
        // Root holds nothing but the document in this test, so any extra name is a leftover from
        // the failed save.
        for (const auto& f : fs::directory_iterator(root)) names.push_back(f.path().filename().string());
        EXPECT_EQ(names, (std::vector<std::string>{OLD_ID + ".quordoc"})) << "no temporary file is left behind";
    }
}

TEST_F(ManuscriptTest, SaveWithoutALoadedListIsRefused) {
    const std::string original = ReadFile(fs::path(QV_TEST_FIXTURES) / "old-document.quordoc");
    Manuscript* m = Open(OLD_ID, original);
    // After Open there is no entry list and none is passed in. The save must throw before it
    // touches the file, or the stored instructions would be lost.
    EXPECT_THROW(m->SaveManuscript(), std::logic_error);
    EXPECT_EQ(ReadFile(root / (OLD_ID + ".quordoc")), original);
}

TEST_F(ManuscriptTest, RenameAnInactiveManuscriptRewritesItsDocument) {
    Manuscript* m = Open(OLD_ID, ReadFile(fs::path(QV_TEST_FIXTURES) / "old-document.quordoc"));
    m->Rename("Beach");
    EXPECT_EQ(m->Name, "Beach");
    EXPECT_EQ(m->SelectedIndex, 1) << "taken from the entry flagged selected";
    EXPECT_EQ(m->SerializedInstructions(), nullptr) << "the list is dropped again";
    const engine::Json doc = Document(OLD_ID);
    EXPECT_EQ(doc["name"], "Beach");
    EXPECT_NE(doc["dateUpdated"], "03/15/2025 10:00:00");
    EXPECT_EQ(doc["contents"]["selectedIndex"], 1);
    EXPECT_EQ(doc["contents"]["instructions"].size(), 4u);
}

TEST_F(ManuscriptTest, DuplicateCopiesEverythingUnderANewId) {
    Manuscript* m = Open(OLD_ID, ReadFile(fs::path(QV_TEST_FIXTURES) / "old-document.quordoc"));
    WriteFile(root / (OLD_ID + ".png"), "thumb");
    WriteFile(root / OLD_ID / "a1.wav", "wave");
    WriteFile(root / OLD_ID / "a1.phonemes", "ph");
    // Not part of the wav or phoneme lists given to Initialize, so Duplicate has to find it in the
    // manuscript's folder. The .txt beside it shows that not everything there is taken.
    WriteFile(root / OLD_ID / "pic.jpg", "jpg");
    WriteFile(root / OLD_ID / "other.txt", "x");
    m = OpenExisting(OLD_ID);
    // Initializes the same object again with its own header and document handle, this time adding
    // the thumbnail and recordings.
    m->Initialize(m->JsonToken, m->FilePath, store->FindFile("", OLD_ID + ".png"), {store->FindFile(OLD_ID, "a1.wav")},
                  {store->FindFile(OLD_ID, "a1.phonemes")}, store.get(), nullptr, nullptr);
    const std::string before = ReadFile(root / (OLD_ID + ".quordoc"));

    Manuscript* copy = m->Duplicate(store.get(), nullptr, nullptr);
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy->ID, OLD_ID);
    EXPECT_EQ(copy->Name, "Picnic (copy)");
    EXPECT_EQ(copy->CreationTime, m->CreationTime);
    EXPECT_EQ(copy->GetObject().GetTransform().Parent(), m->GetObject().GetTransform().Parent());
    const engine::Json doc = Document(copy->ID);
    EXPECT_EQ(doc["id"], copy->ID);
    EXPECT_EQ(doc["name"], "Picnic (copy)");
    // rfind with position 0 is a "starts with" test; the text after the question mark is left
    // unchecked.
    EXPECT_EQ(doc["thumbnail"].get<std::string>().rfind("/manuscriptThumb/" + copy->ID + ".png?", 0), 0u);
    EXPECT_EQ(ReadFile(root / (copy->ID + ".png")), "thumb");
    EXPECT_EQ(ReadFile(root / copy->ID / "a1.wav"), "wave");
    EXPECT_EQ(ReadFile(root / copy->ID / "a1.phonemes"), "ph");
    EXPECT_EQ(ReadFile(root / copy->ID / "pic.jpg"), "jpg");
    EXPECT_FALSE(fs::exists(root / copy->ID / "other.txt"));
    ASSERT_EQ(copy->WavFiles().size(), 1u);
    EXPECT_EQ(copy->WavFiles()[0]->Name(), "a1.wav");
    EXPECT_EQ(ReadFile(root / (OLD_ID + ".quordoc")), before) << "the source is unchanged";
    EXPECT_EQ(m->Name, "Picnic");
}

TEST_F(ManuscriptTest, ThumbnailIsCopiedAndSaved) {
    Manuscript* m = Open(OLD_ID, ReadFile(fs::path(QV_TEST_FIXTURES) / "old-document.quordoc"));
    const engine::Json data = Document(OLD_ID);
    m->SaveManuscript(&data);
    const std::string missing = (root / "nothing.png").string();
    // The new thumbnail address is set in memory and in the header token even though the capture
    // does not exist, while the document on disk keeps its empty value.
    m->SetManuscriptThumbnail(missing);
    EXPECT_EQ(m->ThumbnailID().rfind("/manuscriptThumb/" + OLD_ID + ".png?", 0), 0u);
    EXPECT_EQ((*m->JsonToken)["thumbnail"], m->ThumbnailID());
    EXPECT_EQ(Document(OLD_ID)["thumbnail"], "") << "a missing capture saves nothing";

    const fs::path capture = root / "capture" / "frame.png";
    WriteFile(capture, std::string(5000, 'p'));
    m->SetManuscriptThumbnail(capture.string());
    EXPECT_EQ(ReadFile(root / (OLD_ID + ".png")), std::string(5000, 'p'));
    EXPECT_EQ(Document(OLD_ID)["thumbnail"], m->ThumbnailID());
    ASSERT_NE(m->ThumbnailPath, nullptr);
}

TEST_F(ManuscriptTest, DeleteRemovesTheDocumentThumbnailAndFolder) {
    // The thumbnail is written before Open because the handle for it is looked up while opening.
    WriteFile(root / (OLD_ID + ".png"), "thumb");
    WriteFile(root / OLD_ID / "a1.wav", "wave");
    Manuscript* m = Open(OLD_ID, ReadFile(fs::path(QV_TEST_FIXTURES) / "old-document.quordoc"));
    // A neighbouring document shows that deletion is limited to files belonging to this id.
    WriteFile(root / "keep.quordoc", "{}");
    m->Delete();
    // The object is destroyed when the frame ends, so the lookup comes after this call and m must
    // not be used any more.
    scene.EndFrame();
    EXPECT_FALSE(fs::exists(root / (OLD_ID + ".quordoc")));
    EXPECT_FALSE(fs::exists(root / (OLD_ID + ".png")));
    EXPECT_FALSE(fs::exists(root / OLD_ID));
    EXPECT_TRUE(fs::exists(root / "keep.quordoc"));
    // Searching for "Picnic" is meaningful because Initialize renames the object, created as "m",
    // to the manuscript's name.
    EXPECT_EQ(scene.Find("Picnic"), nullptr) << "the manuscript's object is destroyed";
}

} // namespace
} // namespace qv
