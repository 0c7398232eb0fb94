#pragma once
// One manuscript: its document file "<id>.quordoc" (indented JSON), its thumbnail "<id>.png" and
// its folder "<id>/" in a file store, the header read from the document and, while prepared or
// open, the instruction list in document order.
//
// The document is written whole to a temporary file beside it and renamed over it, so a failed
// save leaves the previous document intact; the failure is thrown to the caller.
#include "manuscript/CameraActionBase.h"
#include "manuscript/InstructionTrack.h"
#include "manuscript/SerializedEntry.h"

#include "engine/Component.h"
#include "engine/Json.h"
#include "host/AspectRatio.h"
#include "host/BuildSetting.h"
#include "host/DoubleLinkedList.h"
#include "host/IFileHandle.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace qv {

class IFileWrapper;
class ISubtitleDrawer;
class ManuscriptEvents;

using JsonPtr = std::shared_ptr<engine::Json>;
using EntryList = DoubleLinkedList<SerializedEntry>;

class Manuscript : public engine::Component {
public:
    static constexpr const char* ManuscriptObjectDefix = ".quordoc";
    static constexpr const char* ManuscriptThumbnailDefix = ".png";
    static constexpr int QUEUE_WAIT_TIME = 3;
    // The page address prefix of manuscript thumbnails.
    static constexpr const char* THUMBNAIL_MARKER = "/manuscriptThumb/";

    using SubtitleDrawerGetter = std::function<ISubtitleDrawer*()>;

    // Creation: the active build configuration decides which animator controllers are wanted.
    void Start() override;

    // Reads the header: "aspectRatio" (integer text, missing or empty means 1), "name", "id",
    // "dateCreated", "thumbnail" and "lengthSeconds" (integer text; PlayLength -1 when absent or
    // null). Integer members holding other text throw std::invalid_argument.
    void Initialize(JsonPtr jsonToken, FileHandlePtr file, FileHandlePtr thumbnail, std::vector<FileHandlePtr> wavFiles,
                    std::vector<FileHandlePtr> phonemeFiles, IFileWrapper* fileWrapper, ManuscriptEvents* eventHandler,
                    SubtitleDrawerGetter getActiveSubtitle);

    // Writes the document. With a document given, the entry list is first replaced by the one in
    // its "contents". Throws when there is no list to write, or when writing fails (the old
    // document stays as it was).
    void SaveManuscript(const engine::Json* manuscriptData = nullptr);
    // "contents" may be the object or a string holding its JSON. Throws on a missing "contents" or
    // "instructions" array.
    static std::unique_ptr<EntryList> ParseInstructionsToEntries(const engine::Json& document);
    // Reads and parses the whole file; throws when there is no file or it is not a document.
    std::unique_ptr<EntryList> LoadManuscriptJSONContent(const FileHandlePtr& file) const;
    // The page form: {"selectedIndex", "instructions"}, legacy "effect" entries shown as "dialogue".
    engine::Json SerializeInstructions() const;
    // An entry without "parameters"."GUID" gets "isRecorded": false, "playRecording": false and a
    // new "GUID" appended to its parameters; the entry itself is changed and returned.
    static const JsonPtr& PatchInstructionData(const JsonPtr& entry);

    std::optional<engine::Json> GetFeatureConfig() const;
    void SetFeatureConfig(const engine::Json& token);

    void SetManuscriptThumbnail(const std::string& tempPath);
    void Rename(const std::string& name);
    // The copy: a new id, the name + " (copy)", copies of the document, thumbnail, recordings,
    // phoneme files and pictures. getActiveSubtitle is not used: the copy shares this one's.
    Manuscript* Duplicate(IFileWrapper* fileWrapper, ManuscriptEvents* eventHandler, SubtitleDrawerGetter getActiveSubtitle);
    // Deletes the folder, the document and the thumbnail, and destroys the manuscript's object.
    void Delete();
    void UnloadSerializedInstructions() { serializedInstructionsList.reset(); }

    IFileWrapper* GetFileWrapper() const { return fileWrapper; }
    EntryList* SerializedInstructions() const { return serializedInstructionsList.get(); }
    const std::vector<FileHandlePtr>& WavFiles() const { return wavFiles; }
    const std::vector<FileHandlePtr>& PhonemeFiles() const { return phonemeFiles; }
    const std::string& ThumbnailID() const { return thumbnailID; }
    const BuildSetting& ActiveBuildSetting() const { return activeBuildSetting; }
    bool WantsQuorvaneAnimator() const { return shouldLoadQuorvaneAnimator; }
    bool WantsDovinaAnimator() const { return shouldLoadDovinaAnimator; }
    bool WantsExtrasAnimator() const { return shouldLoadExtrasAnimator; }
    // The number of indexes of the timeline; 0 before it is built.
    std::int32_t TrackLength() const { return mainTrack ? mainTrack->GetNumberOfContainersInTrack() : 0; }

    // Properties.
    JsonPtr JsonToken;
    std::string Name;
    std::string ID;
    std::string CreationTime;
    std::vector<std::unique_ptr<CameraActionBase>> CameraActions;
    std::int32_t SelectedIndex = 0;
    bool IsUpdating = false;
    bool IsPlaybackRunning = false;
    bool IsPlaybackStopping = false;
    bool IsActive = false;
    std::int32_t PlayLength = -1;
    bool IsValid = false;
    bool IsCreated = false;
    bool IsLoaded = false;
    FileHandlePtr FilePath;
    FileHandlePtr ThumbnailPath;
    qv::AspectRatio AspectRatio = qv::AspectRatio::w16h9;

protected:
    std::string thumbnailID;
    BuildSetting activeBuildSetting;
    bool animatorLoaded = false;
    bool shouldLoadQuorvaneAnimator = true;
    bool dovinaAnimatorLoaded = false;
    bool shouldLoadDovinaAnimator = false;
    bool extraAnimatorLoaded = false;
    bool shouldLoadExtrasAnimator = true;
    IFileWrapper* fileWrapper = nullptr;
    ManuscriptEvents* eventHandler = nullptr;
    SubtitleDrawerGetter getActiveSubtitleDrawer;
    std::unique_ptr<EntryList> serializedInstructionsList;
    std::vector<FileHandlePtr> wavFiles;
    std::vector<FileHandlePtr> phonemeFiles;
    std::unique_ptr<InstructionTrack> mainTrack;

private:
    std::string DocumentText() const;
    void WriteDocument(const std::string& text);
    // "/manuscriptThumb/<id>.png?<seconds since start>"
    static std::string ThumbnailAddress(const std::string& id);
};

} // namespace qv
