/*
 * Turns a manuscript's stored document into an ordered instruction list and back, and renames,
 * copies and deletes the manuscript with its files. Initialize has to come first: it takes the
 * header and file handles that the other operations read. Loading parses the document into
 * entries; saving runs the other way, building the complete text from the members, the header and
 * the entry list, then replacing the file. Rename and SetManuscriptThumbnail change the header in
 * memory and then save, while Duplicate copies the files, initializes a second manuscript on them
 * and lets Rename write its identity. Saving needs an instruction list, so Rename loads one for a
 * moment when the manuscript is inactive.
 */
#include "manuscript/Manuscript.h"

#include "manuscript/ManuscriptEvents.h"
#include "manuscript/Playhead.h"

#include "engine/Guid.h"
#include "engine/Log.h"
#include "engine/Scene.h"
#include "engine/Time.h"
#include "engine/JsonParse.h"
#include "host/files/FileStream.h"
#include "host/files/IFileWrapper.h"
#include "host/files/NormalFileHandle.h"
#include "host/platform/QuorvaneBuildSettings.h"

#include <cctype>
#include <charconv>
#include <cstdio>
#include <ctime>
#include <stdexcept>

namespace qv {
namespace {

constexpr int JSON_INDENT = 2;

// Text of nothing but white space leaves begin equal to end and gives an empty string. The casts
// matter because std::isspace is undefined for negative char values, which UTF-8 bytes can be.
std::string Trim(const std::string& text) {
    std::size_t begin = 0, end = text.size();
    while (begin < end && std::isspace(static_cast<unsigned char>(text[begin]))) ++begin;
    while (end > begin && std::isspace(static_cast<unsigned char>(text[end - 1]))) --end;
    return text.substr(begin, end - begin);
}

// A header member that carries an integer as text (a plain JSON integer is taken too); none when
// the member is missing, null or empty text. Other text throws.
std::optional<std::int32_t> HeaderInteger(const engine::Json& header, const char* name) {
    auto it = header.find(name);
    if (it == header.end() || it->is_null()) return std::nullopt;
    if (it->is_number_integer()) return it->get<std::int32_t>();
    // A JSON fraction such as 1.5 or a boolean ends here too, since it is neither an integer nor
    // text.
    if (!it->is_string()) throw std::invalid_argument(std::string("\"") + name + "\" is not an integer: " + it->dump());
    const std::string text = Trim(it->get<std::string>());
    if (text.empty()) return std::nullopt;
    std::int32_t value = 0;
    // std::from_chars takes a minus sign but no plus sign, so a leading plus is stepped over: "
    // +12 " is trimmed to "+12" and parsing starts at the 1.
    const char* first = text.data() + (text.front() == '+' ? 1 : 0);
    const auto [end, error] = std::from_chars(first, text.data() + text.size(), value);
    // Both checks are needed. A number too large for 32 bits sets error, while "12px" parses as 12
    // without an error and is caught because end stops at the p.
    if (error != std::errc() || end != text.data() + text.size()) {
        throw std::invalid_argument(std::string("\"") + name + "\" is not an integer: " + text);
    }
    return value;
}

// Gives empty text for a missing or null member. A value of another type comes back as its JSON
// text, so a numeric id 42 reads as "42" instead of throwing.
std::string HeaderText(const engine::Json& header, const char* name) {
    auto it = header.find(name);
    if (it == header.end() || it->is_null()) return {};
    return it->is_string() ? it->get<std::string>() : it->dump();
}

// "isRecorded" counts when it is true or the text "true" in any letter case.
bool IsRecorded(const engine::Json& entry) {
    // Entries may be null or of an unexpected shape, so each level is checked before it is
    // entered. A true result also proves that "parameters" is an object, which DocumentText relies
    // on when it fetches the GUID.
    if (!entry.is_object()) return false;
    auto parameters = entry.find("parameters");
    if (parameters == entry.end() || !parameters->is_object()) return false;
    auto recorded = parameters->find("isRecorded");
    if (recorded == parameters->end()) return false;
    if (recorded->is_boolean()) return recorded->get<bool>();
    if (!recorded->is_string()) return false;
    std::string text = recorded->get<std::string>();
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text == "true";
}

std::string LocalTimeText() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char buffer[32];
    std::strftime(buffer, sizeof buffer, "%m/%d/%Y %H:%M:%S", &local);
    return buffer;
}

} // namespace

void Manuscript::Start() {
    std::shared_ptr<QuorvaneBuildSettings> settings = QuorvaneBuildSettings::Load();
    // The setting is copied because the settings object may go away with the local pointer at the
    // end of this method. With no settings or no active one, activeBuildSetting keeps the value it
    // had.
    if (BuildSetting* active = settings ? settings->GetActiveBuildSetting() : nullptr) activeBuildSetting = *active;
    shouldLoadQuorvaneAnimator = !activeBuildSetting.ExcludeQuorvaneAnimator;
    // The extras animator follows the same exclusion flag as the Quorvane animator; the Dovina
    // animator has an include flag of its own.
    shouldLoadExtrasAnimator = !activeBuildSetting.ExcludeQuorvaneAnimator;
    shouldLoadDovinaAnimator = activeBuildSetting.IncludeDovinaAnimator;
    IsUpdating = false;
    IsPlaybackRunning = false;
    IsPlaybackStopping = false;
    IsActive = false;
    CameraActions.clear();
    FilterActions.clear();
    IsValid = false;
    IsCreated = true;
    // A playhead that already exists is kept, so a repeated Start adds no second component.
    if (!playhead) playhead = GetObject().AddComponent<Playhead>();
}

void Manuscript::Initialize(JsonPtr jsonToken, FileHandlePtr file, FileHandlePtr thumbnail,
                            std::vector<FileHandlePtr> wavFiles_, std::vector<FileHandlePtr> phonemeFiles_,
                            IFileWrapper* fileWrapper_, ManuscriptEvents* eventHandler_,
                            SubtitleDrawerGetter getActiveSubtitle) {
    // Checked before a member is touched, so a bad header leaves the manuscript as it was.
    if (!jsonToken || !jsonToken->is_object()) throw std::invalid_argument("A manuscript header must be a JSON object");
    // The header is shared, not cloned: later changes through JsonToken, such as a new name, are
    // seen by whoever else holds this pointer.
    JsonToken = std::move(jsonToken);
    FilePath = std::move(file);
    ThumbnailPath = std::move(thumbnail);
    wavFiles = std::move(wavFiles_);
    phonemeFiles = std::move(phonemeFiles_);
    fileWrapper = fileWrapper_;
    eventHandler = eventHandler_;
    getActiveSubtitleDrawer = std::move(getActiveSubtitle);

    const engine::Json& header = *JsonToken;
    AspectRatio = static_cast<qv::AspectRatio>(HeaderInteger(header, "aspectRatio").value_or(1));
    Name = HeaderText(header, "name");
    ID = HeaderText(header, "id");
    CreationTime = HeaderText(header, "dateCreated");
    thumbnailID = HeaderText(header, "thumbnail");
    // The -1 marks an unknown length in memory. DocumentText writes the header's own
    // lengthSeconds, so this value does not reach the file.
    PlayLength = HeaderInteger(header, "lengthSeconds").value_or(-1);

    GetObject().SetName(Name);
    IsLoaded = false;
}

std::unique_ptr<EntryList> Manuscript::ParseInstructionsToEntries(const engine::Json& document) {
    const engine::Json& stored = document.at("contents");
    // "contents" may be an object or text that itself holds JSON. The object is dumped and parsed
    // again, so both forms go through the same parser.
    const engine::Json contents =
        stored.is_string() ? engine::ParseJson(stored.get<std::string>()) : engine::ParseJson(stored.dump());
    const std::int32_t selectedIndex = contents.contains("selectedIndex") ? contents.at("selectedIndex").get<std::int32_t>() : 0;
    const engine::Json& instructions = contents.at("instructions");
    if (!instructions.is_array()) throw std::invalid_argument("\"instructions\" is not an array");

    auto entries = std::make_unique<EntryList>();
    std::int32_t position = 0;
    for (const engine::Json& element : instructions) {
        // Each entry owns a copy of its element, so the list outlives the parsed document. Indexes
        // run from 0 without gaps. A selectedIndex outside the list selects nothing: with three
        // entries and an index of 5, no position matches.
        entries->AddLast(SerializedEntry{std::make_shared<engine::Json>(element), position, position == selectedIndex});
        ++position;
    }
    return entries;
}

// Reads the file afresh and hands the list to the caller; the manuscript's own list and selection
// stay unchanged.
std::unique_ptr<EntryList> Manuscript::LoadManuscriptJSONContent(const FileHandlePtr& file) const {
    if (!file) throw std::invalid_argument("The manuscript " + ID + " has no document file");
    std::optional<std::string> text = file->GetText();
    if (!text) throw IOException("Unable to read manuscript document " + file->FullName());
    return ParseInstructionsToEntries(engine::ParseJson(*text));
}

engine::Json Manuscript::SerializeInstructions() const {
    engine::Json instructions = engine::Json::array();
    if (serializedInstructionsList) {
        for (const SerializedEntry& entry : *serializedInstructionsList) {
            // The conditional mixes an object with a temporary, so its result is a copy that the
            // reference keeps alive. An entry without a token becomes JSON null and still takes
            // its place, which keeps SelectedIndex pointing at the right element.
            const engine::Json& token = entry.jToken ? *entry.jToken : engine::Json();
            if (token.is_object() && token.value("type", engine::Json()) == "effect") {
                // The type is changed in a copy, so an effect is presented as dialogue here while
                // the stored entry, and with it the saved document, keeps "effect".
                engine::Json shown = token;
                shown["type"] = "dialogue";
                instructions.push_back(std::move(shown));
            } else {
                instructions.push_back(token);
            }
        }
    }
    engine::Json form = engine::Json::object();
    form["selectedIndex"] = SelectedIndex;
    form["instructions"] = std::move(instructions);
    return form;
}

// Changes the entry in place and returns the same pointer. The presence of a GUID member decides:
// an entry that has one keeps its recording flags, so a second call changes nothing. One without
// it gets a new GUID and is marked as not recorded.
const JsonPtr& Manuscript::PatchInstructionData(const JsonPtr& entry) {
    if (!entry || !entry->is_object()) return entry;
    auto parameters = entry->find("parameters");
    if (parameters == entry->end() || !parameters->is_object() || parameters->contains("GUID")) return entry;
    (*parameters)["isRecorded"] = false;
    (*parameters)["playRecording"] = false;
    (*parameters)["GUID"] = engine::Guid::NewGuid().ToString('D');
    return entry;
}

// No value means that the header or the member is missing; a member that is present but null comes
// back as a JSON null. The result is a copy, so changes have to go through SetFeatureConfig, and
// they reach the file at the next save.
std::optional<engine::Json> Manuscript::GetFeatureConfig() const {
    if (!JsonToken) return std::nullopt;
    auto it = JsonToken->find("featureConfig");
    if (it == JsonToken->end()) return std::nullopt;
    return *it;
}

void Manuscript::SetFeatureConfig(const engine::Json& token) {
    if (!JsonToken) return;
    (*JsonToken)["featureConfig"] = token;
}

// Empty text stands for an entry without a GUID, and DocumentText never matches an unknown entry
// against it.
std::string Manuscript::EntryGuid(const engine::Json& entry) {
    if (!entry.is_object()) return {};
    auto parameters = entry.find("parameters");
    if (parameters == entry.end() || !parameters->is_object()) return {};
    auto guid = parameters->find("GUID");
    if (guid == parameters->end() || guid->is_null()) return {};
    return guid->is_string() ? guid->get<std::string>() : guid->dump();
}

std::string Manuscript::DocumentText() const {
    if (!serializedInstructionsList) {
        // Writing an empty list here would wipe the stored instructions.
        throw std::logic_error("The manuscript " + ID + " has no instruction list to save");
    }
    // The document is built member by member, not from a copy of the header. A new header member
    // has to be added below, or it is lost at the next save.
    const engine::Json header = JsonToken ? *JsonToken : engine::Json::object();

    engine::Json document = engine::Json::object();
    document["id"] = ID;
    document["name"] = Name;
    document["dateCreated"] = CreationTime;
    document["dateUpdated"] = LocalTimeText();
    document["thumbnail"] = thumbnailID;
    auto length = header.find("lengthSeconds");
    if (length == header.end() || length->is_null()) {
        document["lengthSeconds"] = nullptr;
    } else {
        // The length is written as text. Text is taken through get because dump would add quotes
        // around it; a plain 90 becomes "90".
        document["lengthSeconds"] = length->is_string() ? length->get<std::string>() : length->dump();
    }
    document["aspectRatio"] = std::to_string(static_cast<int>(AspectRatio));
    if (auto feature = header.find("featureConfig"); feature != header.end()) document["featureConfig"] = *feature;

    engine::Json recordings = engine::Json::array();
    engine::Json instructions = engine::Json::array();
    // Entries of unknown kinds go back in front of the entry they stood before, so the document
    // keeps them; the selected index then counts them too.
    std::vector<bool> written(unknownEntries.size(), false);
    std::int32_t position = 0;
    std::int32_t selectedInDocument = SelectedIndex;
    for (const SerializedEntry& entry : *serializedInstructionsList) {
        const engine::Json& token = entry.jToken ? *entry.jToken : engine::Json();
        if (!unknownEntries.empty()) {
            const std::string guid = EntryGuid(token);
            for (std::size_t k = 0; k < unknownEntries.size(); ++k) {
                // The written flag keeps an unknown entry from going in twice when two entries
                // share a GUID. Several unknown entries in front of the same entry keep their
                // order in unknownEntries.
                if (written[k] || guid.empty() || unknownEntries[k].beforeGuid != guid) continue;
                instructions.push_back(*unknownEntries[k].entry);
                written[k] = true;
            }
        }
        // Taken after the unknown entries went in and before this one does, so the size is this
        // entry's place in the file. With entries A and B, an unknown one before B and
        // SelectedIndex 1, the array holds two elements here and 2 is written.
        if (position == SelectedIndex) selectedInDocument = static_cast<std::int32_t>(instructions.size());
        if (IsRecorded(token)) recordings.push_back(token.at("parameters").value("GUID", engine::Json()));
        instructions.push_back(token);
        ++position;
    }
    // Unknown entries whose beforeGuid matched nothing go to the end rather than being dropped.
    // There they cannot shift the selected index worked out above.
    for (std::size_t k = 0; k < unknownEntries.size(); ++k) {
        if (!written[k]) instructions.push_back(*unknownEntries[k].entry);
    }
    document["voicerecordings"] = std::move(recordings);
    engine::Json contents = engine::Json::object();
    contents["selectedIndex"] = selectedInDocument;
    contents["instructions"] = std::move(instructions);
    document["contents"] = std::move(contents);
    return document.dump(JSON_INDENT);
}

void Manuscript::WriteDocument(const std::string& text) {
    if (!FilePath) throw IOException("The manuscript " + ID + " has no document file");
    std::unique_ptr<Stream> stream = FilePath->GetFileStream(FileMode::Create);
    if (!stream) throw IOException("Unable to open manuscript document " + FilePath->FullName() + " for writing");
    try {
        stream->Write(text);
    } catch (...) {
        // Close is what commits, so the partial content has to be discarded before it. An error
        // from this Close is swallowed to let the caller see the original write error.
        stream->Discard();
        try {
            stream->Close();
        } catch (...) {
        }
        throw;
    }
    // Close commits the new content over the old; when it cannot, it throws and the old stays.
    stream->Close();
}

void Manuscript::SaveManuscript(const engine::Json* manuscriptData) {
    if (manuscriptData) {
        // Parsing finishes before the assignment, so malformed data throws and leaves the current
        // list in place.
        serializedInstructionsList = ParseInstructionsToEntries(*manuscriptData);
        // The new list holds every entry of that document.
        unknownEntries.clear();
    }
    // The whole text is made before the file is touched.
    const std::string text = DocumentText();
    // Runs when the new text is ready but the file still holds the previous document. If building
    // the text throws, neither this call nor the write happens.
    CaptureDocumentForEdit();
    WriteDocument(text);
}

// The seconds since start make the address differ from one made at an earlier time for the same
// id; after 12.5 seconds it ends in "?12.5".
std::string Manuscript::ThumbnailAddress(const std::string& id) {
    char seconds[32];
    std::snprintf(seconds, sizeof seconds, "%g", engine::Time::TimeSinceStart());
    return std::string(THUMBNAIL_MARKER) + id + ManuscriptThumbnailDefix + "?" + seconds;
}

void Manuscript::RelistRecordingFiles() {
    if (!fileWrapper) return;
    wavFiles = fileWrapper->ListFiles(ID, "*.wav");
    phonemeFiles = fileWrapper->ListFiles(ID, "*.phonemes");
}

void Manuscript::SetManuscriptThumbnail(const std::string& tempPath) {
    thumbnailID = ThumbnailAddress(ID);
    if (JsonToken) (*JsonToken)["thumbnail"] = thumbnailID;
    FileHandlePtr thumbnail = fileWrapper ? fileWrapper->CreateFile(ID + ManuscriptThumbnailDefix) : nullptr;
    if (!thumbnail) return;
    NormalFileHandle source(tempPath);
    if (!source.Exists()) return;
    // The picture is in place before the save that records its address. That save needs a loaded
    // instruction list, otherwise DocumentText throws.
    source.CopyFile(*thumbnail);
    ThumbnailPath = thumbnail;
    SaveManuscript();
}

void Manuscript::Rename(const std::string& name) {
    if (!JsonToken) return;
    // The library lists no document without a name: renaming to nothing would hide it.
    if (name.find_first_not_of(" \t\r\n") == std::string::npos) throw std::invalid_argument("A manuscript needs a name");
    const bool readForTheMoment = !IsActive;
    if (readForTheMoment) {
        // An inactive manuscript borrows the list from its file, since a save without one throws.
        // The fresh list contains the unknown kinds as well, so unknownEntries is cleared to keep
        // them from being written twice. An active manuscript saves the list it has in memory.
        serializedInstructionsList = LoadManuscriptJSONContent(FilePath);
        unknownEntries.clear();
    }
    // DocumentText writes SelectedIndex, not the Selected flags, so the flagged entry's index is
    // taken over first; otherwise renaming could change the stored selection.
    for (const SerializedEntry& entry : *serializedInstructionsList) {
        if (entry.Selected) SelectedIndex = entry.index;
    }
    Name = name;
    (*JsonToken)["name"] = name;
    try {
        SaveManuscript();
    } catch (...) {
        // The borrowed list is dropped on failure as well as on success, so an inactive manuscript
        // does not keep it.
        if (readForTheMoment) serializedInstructionsList.reset();
        throw;
    }
    if (readForTheMoment) serializedInstructionsList.reset();
}

Manuscript* Manuscript::Duplicate(IFileWrapper* store, ManuscriptEvents* events, SubtitleDrawerGetter /*getActiveSubtitle*/) {
    if (!JsonToken) throw std::logic_error("Cannot duplicate a manuscript without a header");
    if (!fileWrapper || !store) throw std::invalid_argument("Duplicating a manuscript needs its file stores");

    const std::string newId = engine::Guid::NewGuid().ToString('D');
    // The suffix also guarantees a name that Rename accepts, even when the header has none.
    const std::string newName = HeaderText(*JsonToken, "name") + " (copy)";
    // A deep copy, because the new id and thumbnail address must not show up in this manuscript's
    // shared header.
    auto header = std::make_shared<engine::Json>(*JsonToken);
    (*header)["id"] = newId;
    (*header)["thumbnail"] = ThumbnailAddress(newId);

    FileHandlePtr document = fileWrapper->CreateFile(newId + ManuscriptObjectDefix);
    FileHandlePtr thumbnail = fileWrapper->CreateFile(newId + ManuscriptThumbnailDefix);
    engine::Object* object = nullptr;
    // A copy that fails half-way (a full disk) leaves none of its files behind.
    const auto removeCopy = [&] {
        try {
            // The handles and the object are captured by reference, so this sees how far the copy
            // got; object is still null if the failure came before its creation. Standard
            // exceptions are logged here so that the caller gets the error that stopped the copy.
            store->DeleteDirectory(newId);
            if (document && document->Exists()) document->Delete();
            if (thumbnail && thumbnail->Exists()) thumbnail->Delete();
        } catch (const std::exception& e) {
            engine::Log::Error("Unable to remove the failed copy " + newId + ": " + e.what());
        }
        if (object) GetScene().Destroy(object);
    };
    try {
        if (FilePath) FilePath->CopyFile(*document);
        if (ThumbnailPath) ThumbnailPath->CopyFile(*thumbnail);

        std::vector<FileHandlePtr> newWavs, newPhonemes;
        CopyFolderInto(*store, newId, newWavs, newPhonemes);

        engine::Transform* parent = GetObject().GetTransform().Parent();
        object = GetScene().CreateObject(newName, parent);
        Manuscript* copy = object->AddComponent<Manuscript>();
        copy->Initialize(header, document, thumbnail, std::move(newWavs), std::move(newPhonemes), store, events,
                         getActiveSubtitleDrawer);
        // The copied file still carries the source's id, name and thumbnail address. Rename saves
        // the document, which replaces them with those of the copy.
        copy->Rename(newName);
        return copy;
    } catch (...) {
        removeCopy();
        throw;
    }
}

// Copies the recordings, phoneme files and pictures into a folder named by the new id, keeping
// their file names. The handles of the copied recordings and phoneme files are returned through
// wavs and phonemes; pictures are copied without being reported.
void Manuscript::CopyFolderInto(IFileWrapper& store, const std::string& newId, std::vector<FileHandlePtr>& wavs,
                                std::vector<FileHandlePtr>& phonemes) const {
    store.CreateDirectory(newId);
    auto copyInto = [&](const FileHandlePtr& source) {
        FileHandlePtr target = store.CreateFile(newId + "/" + source->Name());
        source->CopyFile(*target);
        return target;
    };
    // What the folder holds now: a sound imported or recorded after the listing is in it too.
    std::vector<FileHandlePtr> recordings = wavFiles, phonemeList = phonemeFiles;
    // An id that is no folder name would list some other folder (the root, for an empty one).
    const bool listable = fileWrapper && IsSafeRelativePath(ID, false);
    // When the folder cannot be listed, the lists already held by the manuscript are used, and
    // pictures are left out because no list of them is kept.
    if (listable) {
        recordings = fileWrapper->ListFiles(ID, "*.wav");
        phonemeList = fileWrapper->ListFiles(ID, "*.phonemes");
    }
    for (const FileHandlePtr& file : recordings) {
        // A listed file may have gone since it was listed, above all with the older lists, so it
        // is skipped instead of failing the whole copy.
        if (file && file->Exists()) wavs.push_back(copyInto(file));
    }
    for (const FileHandlePtr& file : phonemeList) {
        if (file && file->Exists()) phonemes.push_back(copyInto(file));
    }
    if (listable) {
        for (const char* pattern : {"*.png", "*.jpg", "*.jpeg"}) {
            for (const FileHandlePtr& picture : fileWrapper->ListFiles(ID, pattern)) copyInto(picture);
        }
    }
}

void Manuscript::Delete() {
    // An empty ID is kept out because it would name the root folder instead of this manuscript's
    // own.
    if (fileWrapper && !ID.empty()) fileWrapper->DeleteDirectory(ID);
    if (FilePath && FilePath->Exists()) FilePath->Delete();
    if (ThumbnailPath && ThumbnailPath->Exists()) ThumbnailPath->Delete();
    // Comes last: if a deletion above throws, the object remains and Delete can be called again,
    // with the Exists checks passing over files already gone.
    GetScene().Destroy(&GetObject());
}

} // namespace qv
