/*
 * Gives a manuscript's instructions their sound and pictures: it records a line from the
 * microphone, imports an audio file, sets a scene's picture and plays previews. The recording,
 * import and picture jobs run as coroutines on the manuscript, which may be edited or destroyed
 * between two frames, so they hold it through a Ref and look it up again after waiting. A changed
 * recording is marked in a copy of the stored entry and sent through the manuscript's update
 * queue. New files are prepared under temporary names where an existing one could be lost, and an
 * answer object makes sure that a job that ends early still reports.
 */
#include "render/ManuscriptMedia.h"

#include "render/AudioConversionWorker.h"
#include "render/AudioConverter.h"

#include "content/ContentInstance.h"
#include "content/AudioSourceContainer.h"
#include "content/VoiceContent.h"
#include "contentfile/PhonemeFile.h"
#include "manuscript/ISubtitleDrawer.h"
#include "manuscript/InstructionBase.h"
#include "manuscript/Manuscript.h"
#include "manuscript/PlayableContainer.h"
#include "manuscript/UpdatePacket.h"
#include "speech/InternalBuffer.h"
#include "speech/TTSObject.h"
#include "speech/TTSVoiceBase.h"
#include "speech/WavClipLoader.h"
#include "staging/ImportedAudioFiles.h"

#include "engine/AudioSource.h"
#include "engine/Guid.h"
#include "engine/Log.h"
#include "engine/Object.h"
#include "engine/Scene.h"
#include "engine/Time.h"
#include "host/startup/ContentServiceProvider.h"
#include "host/startup/IContentManager.h"
#include "host/files/IFileWrapper.h"
#include "host/startup/MicrophoneService.h"
#include "host/files/NormalFileHandle.h"
#include "host/events/RecordingStatus.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <system_error>
#include <vector>

namespace qv {
namespace {

namespace fs = std::filesystem;

constexpr const char* kRecordFailed = "Could not record voice.";
constexpr const char* kNoSound = "No sound was recorded: check that a microphone is connected and not muted.";

// More than a WAV header: at least one sample was written.
bool HoldsSound(const FileHandlePtr& wav) {
    if (!wav) return false;
    std::error_code ec;
    // The error_code form makes a missing or unreadable file count as silent. A file of 46 bytes
    // is empty, one of 48 holds sound.
    const auto size = fs::file_size(fs::path(wav->FullName()), ec);
    return !ec && size > 46;
}
constexpr const char* kNoScene = "Could not find scene instruction.";
// The names a scene looks for its picture under.
constexpr const char* kPictureExtensions[] = {".png", ".jpeg", ".jpg", ".heic"};

// Answers a callback once: the answer given, or the fallback when the task ends without one
// (its manuscript went away mid-way).
template <class Callback, class... Args>
class OnceAnswer {
public:
    OnceAnswer(Callback callback, std::function<void(Callback&)> fallback)
        : callback_(std::move(callback)), fallback_(std::move(fallback)) {}
    // Runs when the coroutine's frame is destroyed, whether it returned early or was dropped while
    // waiting. If no answer was given by then, the fallback gives one.
    ~OnceAnswer() {
        if (callback_ && fallback_) fallback_(callback_);
    }
    // A copy would own the callback too and could answer a second time.
    OnceAnswer(const OnceAnswer&) = delete;
    OnceAnswer& operator=(const OnceAnswer&) = delete;
    void operator()(Args... args) {
        // The callback is taken out before it runs, so a second call, even from within the
        // callback, finds none. The explicit null is needed because a moved-from std::function may
        // still hold something.
        Callback callback = std::move(callback_);
        callback_ = nullptr;
        if (callback) callback(std::forward<Args>(args)...);
    }

private:
    Callback callback_;
    std::function<void(Callback&)> fallback_;
};

using StatusAnswer = OnceAnswer<IManuscriptMedia::StatusCallback, const engine::Json&>;
using ImportAnswer = OnceAnswer<IManuscriptMedia::ImportCallback, bool, const std::string&>;

// Both flags are set, so the page shows the message. ChooseUserTexture also uses it as its
// starting status and clears the flags on success.
engine::Json Failure(const std::string& message) {
    return {{"error", true}, {"displayError", true}, {"message", message}};
}

// Null for an index outside the track, an empty cell or a cell whose instruction is gone. The
// result is a bare pointer: after a co_await it has to be looked up again or held by a Ref.
InstructionBase* InstructionAt(Manuscript& manuscript, std::int32_t index) {
    if (index < 0 || index >= manuscript.TrackLength()) return nullptr;
    PlayableContainerPtr cell = manuscript.GetPlayableContainerAtIndex(index);
    return cell ? cell->instruction.Get() : nullptr;
}

// A deep copy of the stored entry at index, or none.
std::shared_ptr<engine::Json> EntryCopy(Manuscript& manuscript, std::int32_t index) {
    EntryList* list = manuscript.SerializedInstructions();
    auto node = list ? list->At(index) : nullptr;
    // Callers change the copy and hand it to an update packet, so the stored entry isn't altered
    // behind the manuscript's back.
    if (!node || !node->Item.jToken) return nullptr;
    return std::make_shared<engine::Json>(*node->Item.jToken);
}

// The two flags change together, so a line marked as recorded also plays its recording. An entry
// without parameters is left as it is.
void SetRecorded(engine::Json& entry, bool recorded) {
    auto parameters = entry.find("parameters");
    if (parameters == entry.end() || !parameters->is_object()) return;
    (*parameters)["isRecorded"] = recorded;
    (*parameters)["playRecording"] = recorded;
}

// A file that isn't there is no error, so this may be called for files that were already moved
// away.
void RemoveQuietly(const fs::path& path) {
    std::error_code ec;
    fs::remove(path, ec);
}

bool IsFile(const std::string& path) {
    std::error_code ec;
    return !path.empty() && fs::is_regular_file(path, ec);
}

// Replaces target by source in one step; the target is untouched when that fails.
bool ReplaceFile(const fs::path& source, const fs::path& target) {
    std::error_code ec;
    // Source and target lie in the same folder at each call here, so the rename stays within one
    // file system. On failure the source is deleted as well, leaving no temporary file behind.
    fs::rename(source, target, ec);
    if (ec) {
        engine::Log::Error("ManuscriptMedia: cannot move " + source.string() + " to " + target.string() + ": " + ec.message());
        RemoveQuietly(source);
        return false;
    }
    return true;
}

std::string Lowered(std::string text) {
    // The unsigned char matters: std::tolower is undefined for the negative values a plain char
    // can have for bytes above 127.
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

bool WaitedTooLong(double deadline) { return engine::Time::RealtimeSinceStartup() >= deadline; }

} // namespace

ManuscriptMedia::ManuscriptMedia(Converter converter_) : converter(std::move(converter_)) {
    // An empty converter selects the built-in one; whatever is passed in has to take the same
    // input, output and mono arguments and return a negative number on failure.
    if (!converter) {
        converter = [](const std::string& input, const std::string& output, bool mono) {
            return AudioConverter::ConvertAudioToWav(input, output, mono);
        };
    }
}

ManuscriptMedia::~ManuscriptMedia() {
    *alive = false;
    // The holder is an object in the scene and not owned by this class, so it would stay there
    // otherwise. The Ref is already null if the scene removed it first.
    if (engine::Object* holder = ttsPreviewObject.Get()) holder->GetScene().Destroy(holder);
}

// ---- recording a line with the microphone ----

void ManuscriptMedia::StartRecodingVoice(Manuscript& manuscript, std::int32_t index, bool /*useTextLength*/,
                                         bool calibrating, ISubtitleDrawer* subtitleDrawer,
                                         StatusCallback onRecordingComplete) {
    // The coroutine runs on the manuscript, so the manuscript is passed as a Ref that can be
    // tested after each frame.
    manuscript.StartRoutine(
        RecordVoice(engine::Ref<Manuscript>(&manuscript), index, calibrating, subtitleDrawer, std::move(onRecordingComplete)));
}

engine::Routine ManuscriptMedia::RecordVoice(engine::Ref<Manuscript> manuscript, std::int32_t index, bool calibrating,
                                             engine::Ref<ISubtitleDrawer> subtitleDrawer, StatusCallback onRecordingComplete) {
    // Made before the first wait, so that each later return without an answer still reports a
    // failed recording.
    StatusAnswer answer(std::move(onRecordingComplete), [](StatusCallback& c) { c(Failure(kRecordFailed)); });
    while (manuscript && manuscript->IsUpdating) co_await engine::NextFrame{};
    // Looked up after the wait, because an update may have replaced the instruction at this index.
    Manuscript* m = manuscript.Get();
    InstructionBase* line = m ? InstructionAt(*m, index) : nullptr;
    if (!line) {
        answer(Failure(kRecordFailed));
        co_return;
    }
    engine::Json status = {{"error", false}, {"displayError", false}, {"message", ""}};

    FileHandlePtr wavFile;
    FileHandlePtr phonemesFile;
    IFileWrapper* store = m->GetFileWrapper();
    const std::optional<std::string> wavName = ImportedAudioFiles::FileName(line->Guid(), ".wav");
    const std::optional<std::string> phonemeName = ImportedAudioFiles::FileName(line->Guid(), ".phonemes");
    // Either both files are set or neither is: the sound and its phonemes are named by the line's
    // GUID and belong together.
    if (store && wavName && phonemeName) {
        if (const std::optional<std::string> folder = store->CreateDirectory(m->ID)) {
            wavFile = std::make_shared<NormalFileHandle>((fs::path(*folder) / *wavName).string());
            phonemesFile = std::make_shared<NormalFileHandle>((fs::path(*folder) / *phonemeName).string());
        }
    }
    // Without a file to record into the recording states end at once with their own message.
    RecordingStatePtr machine = line->StartVoiceRecording(m->MainTrack(), wavFile, phonemesFile, calibrating);
    if (!machine) {
        answer(Failure(kRecordFailed));
        co_return;
    }
    // The state is attached before playback starts, so it is in place when the line begins to
    // play.
    line->SetRecordingState(machine);
    m->PlayInstructionAtIndex(index, subtitleDrawer.Get(), false);

    engine::Ref<InstructionBase> lineRef(line);
    // Drives the recording by one step per frame. The state is read from the line each round, so a
    // replaced or removed state, a destroyed line and a status other than Running all end the
    // loop.
    for (;;) {
        InstructionBase* current = lineRef.Get();
        if (!current || !current->CurrentRecordingState() ||
            current->CurrentRecordingState()->GetRecordingStatus() != RecordingStatus::Running) {
            break;
        }
        current->HandleRecordingState(current);
        co_await engine::NextFrame{};
    }

    // Finishing: the states leave, the status is read, and a usable recording goes into the line.
    InstructionBase* current = lineRef.Get();
    m = manuscript.Get();
    // Returns without a word on purpose: the answer object reports the failure.
    if (!current || !m) co_return;
    // Fetched before the line is cleared, since the status and the abort message below are read
    // from it.
    machine = current->CurrentRecordingState();
    current->SetRecordingState(nullptr);
    const RecordingStatus result = machine ? machine->GetRecordingStatus() : RecordingStatus::Error;
    std::shared_ptr<engine::Json> copy = EntryCopy(*m, index);
    if (HasRecordingError(result)) {
        // With no state left the general message is used and counts as an error.
        const AbortMessage abort = machine ? machine->GetAbortMessage() : AbortMessage(kRecordFailed, true, true);
        status["error"] = abort.Error;
        status["displayError"] = abort.DisplayError;
        status["message"] = abort.Message;
        // An abort may also be a mere notice: with Error unset the message is passed on but
        // playback continues.
        if (abort.Error) m->StopPlayback();
    }
    // Reported beside the error flags, as a take can fail for other reasons while its calibration
    // was fine.
    status["calibration"] = HasCalibrationFailure(result) ? "ERROR" : "SUCCESS";
    // A device that opens but delivers nothing ends like a good take: without sound in the file
    // the line would be marked recorded and play silent.
    bool usable = IsUsableRecording(result);
    if (usable && !HoldsSound(wavFile)) {
        usable = false;
        status["error"] = true;
        status["displayError"] = true;
        status["message"] = kNoSound;
        m->StopPlayback();
    }
    if (usable && copy) {
        // The line now ends at its recorded length; the update comes once its playback has.
        const double deadline = engine::Time::RealtimeSinceStartup() + PlaybackEndSeconds;
        while (manuscript && manuscript->IsPlaybackRunning && !WaitedTooLong(deadline)) co_await engine::NextFrame{};
        // Playback that is still running after the wait is stopped, so that the update isn't
        // applied to a line in play.
        if (manuscript && manuscript->IsPlaybackRunning) manuscript->StopPlayback();
        SetRecorded(*copy, true);
        auto updated = std::make_shared<bool>(false);
        engine::Routine update = UpdateInstruction(manuscript, lineRef, index, copy, updated);
        co_await update;
    }
    // Done for failed takes as well, since those may have left or changed files in the folder.
    if (Manuscript* after = manuscript.Get()) after->RelistRecordingFiles();
    answer(status);
}

void ManuscriptMedia::StopRecordingVoice(Manuscript& manuscript, std::int32_t index) {
    InstructionBase* line = InstructionAt(manuscript, index);
    // This is only a request. RecordVoice notices on its next round that the status is no longer
    // Running, then finishes the take and gives the answer.
    if (line && line->CurrentRecordingState()) line->CurrentRecordingState()->Stop();
}

// Puts the changed entry into the manuscript's queue and waits until the packet is completed, the
// manuscript is gone or the time is up. The outcome goes to success, which is shared because the
// packet may still call back after this wait has ended.
engine::Routine ManuscriptMedia::UpdateInstruction(engine::Ref<Manuscript> manuscript, engine::Ref<InstructionBase> instruction,
                                                   std::int32_t index, std::shared_ptr<engine::Json> entry,
                                                   std::shared_ptr<bool> success) {
    Manuscript* m = manuscript.Get();
    if (!m) co_return;
    // The line is marked as not initialized and the packet carries forceUpdate, because the file
    // behind the line changed while its name stayed the same.
    if (InstructionBase* current = instruction.Get()) current->SetInitialized(false);
    auto packet = std::make_shared<UpdatePacket>(entry, index, false, UpdatePacketType::Update,
                                                 PacketArgs{{"forceUpdate", true}},
                                                 [success](bool ok, const engine::Json&, Manuscript*) { *success = ok; });
    m->AddPacketToQueue(packet);
    const double deadline = engine::Time::RealtimeSinceStartup() + AnswerTimeoutSeconds;
    while (manuscript && !packet->IsCompleted() && !WaitedTooLong(deadline)) co_await engine::NextFrame{};
    // Running out of time is logged and nothing more; the caller goes on, and the packet stays in
    // the queue.
    if (!packet->IsCompleted()) engine::Log::Error("ManuscriptMedia: the update of index " + std::to_string(index) + " did not end");
}

// ---- importing an audio file ----

void ManuscriptMedia::ImportAudioFile(Manuscript& manuscript, std::int32_t index, const std::string& file,
                                      ImportCallback onComplete) {
    manuscript.StartRoutine(ImportAudio(engine::Ref<Manuscript>(&manuscript), index, file, std::move(onComplete)));
}

engine::Routine ManuscriptMedia::ImportAudio(engine::Ref<Manuscript> manuscript, std::int32_t index, std::string file,
                                             ImportCallback onComplete) {
    const std::string inputName = fs::path(file).stem().string();
    // The input's name without folder and extension is the text of most answers, including the
    // fallback, so it is worked out first and copied into the lambda.
    ImportAnswer answer(std::move(onComplete), [inputName](ImportCallback& c) { c(false, inputName); });
    Manuscript* m = manuscript.Get();
    InstructionBase* instruction = m ? InstructionAt(*m, index) : nullptr;
    IFileWrapper* store = m ? m->GetFileWrapper() : nullptr;
    const std::optional<std::string> wavName = instruction ? ImportedAudioFiles::FileName(instruction->Guid(), ".wav") : std::nullopt;
    const std::optional<std::string> phonemeName =
        instruction ? ImportedAudioFiles::FileName(instruction->Guid(), ".phonemes") : std::nullopt;
    // A store implies a manuscript, so m can be used here. Without a name for the recording no
    // folder is created.
    const std::optional<std::string> folder = store && wavName ? store->CreateDirectory(m->ID) : std::nullopt;
    if (!folder || !IsFile(file)) {
        answer(false, inputName);
        co_return;
    }
    const std::string type = instruction->InstructionType();
    const bool dialogue = type == "dialogue";
    // Any other type of instruction matches neither flag; it leaves valid false further down and
    // is answered as a failed import.
    const bool media = type == "sound" || type == "music";
    const fs::path target = fs::path(*folder) / *wavName;
    const fs::path phonemesTarget = fs::path(*folder) / *phonemeName;
    // The import is checked in files of its own: the line's recording stays until a good one replaces it.
    // Named for this import alone: a conversion given up on may still be writing its own file.
    const fs::path converted = fs::path(*folder) / (*wavName + "." + engine::Guid::NewGuid().ToString('N') + ".import");
    const fs::path convertedPhonemes = fs::path(*folder) / (*phonemeName + ".import");
    // A phonemes file of the same name may be left from an earlier import that was cut short; it
    // must not be taken for the result of this one.
    RemoveQuietly(converted);
    RemoveQuietly(convertedPhonemes);

    bool valid = false;
    // Decoding and resampling take long for a long file: a worker does it while the frames go on.
    std::unique_ptr<AudioConversionWorker> conversion;
    try {
        // The last argument asks for mono: dialogue is converted to one channel, sound and music
        // are not.
        conversion = std::make_unique<AudioConversionWorker>(converter, file, converted.string(), dialogue);
    } catch (const std::system_error& e) {
        engine::Log::Error(std::string("ManuscriptMedia: no thread for the conversion: ") + e.what());
        answer(false, inputName);
        co_return;
    }
    const double conversionDeadline = engine::Time::RealtimeSinceStartup() + ConversionTimeoutSeconds;
    while (!conversion->IsDone() && !WaitedTooLong(conversionDeadline)) co_await engine::NextFrame{};
    // Abandon is asked only after the deadline. If it returns true the result is used as if the
    // conversion had ended in time. Otherwise the import is given up and the temporary file is
    // left alone, since the worker may still be writing it.
    if (!conversion->IsDone() && !conversion->Abandon()) {
        engine::Log::Error("ManuscriptMedia: the conversion of " + file + " did not end in time");
        answer(false, "The audio file “" + inputName + "” took too long to convert.");
        co_return;
    }
    const int converterResult = conversion->Result();
    conversion.reset();
    // A result that isn't negative isn't enough: the file has to be there too.
    if (converterResult < 0 || !IsFile(converted.string())) {
        engine::Log::Info("ManuscriptMedia: could not convert " + file);
        RemoveQuietly(converted);
        answer(false, inputName);
        co_return;
    }

    // Shared with the loader's callback. The outer optional tells "not answered" from "answered
    // without a clip".
    auto loaded = std::make_shared<std::optional<engine::AudioClipPtr>>();
    engine::Routine load =
        WavClipLoader::Load(converted.string(), [loaded](engine::AudioClipPtr clip, const std::string&) { *loaded = std::move(clip); });
    co_await load;
    engine::AudioClipPtr clip = loaded->has_value() ? **loaded : nullptr;
    const int rate = clip ? clip->Frequency() : 0;
    // The clip was loaded for its sample rate and as a proof that the file can be read. After this
    // line the pointer serves only as a yes or no in the tests below.
    if (clip) clip->Destroy();
    // Refused before anything is moved, so the line keeps the recording it had.
    if (rate > MaxImportSampleRate) {
        RemoveQuietly(converted);
        answer(false, SampleRateMessage);
        co_return;
    }

    std::vector<PhonemeContainer> phonemes;
    // A dialogue needs phonemes as well as sound. Without a device, with no phonemes found or when
    // they can't be written, valid stays false and the import fails.
    if (clip && dialogue) {
        IMicrophoneDevice* device = MicrophoneService::Device();
        if (device) {
            device->CalculatePhonemesFromWav(std::make_shared<NormalFileHandle>(converted.string()),
                                             [&phonemes](const InternalBuffer* buffer, bool success) {
                                                 // The data goes into a local that is tested right
                                                 // after the call, so the device has to call back
                                                 // before it returns.
                                                 if (buffer && success) phonemes = buffer->GetBufferData();
                                             });
        } else {
            engine::Log::Error("ManuscriptMedia: no microphone device for the phonemes of an import");
        }
        if (!phonemes.empty()) {
            try {
                NormalFileHandle out(convertedPhonemes.string());
                PhonemeFile::SerializePhonemes(out, phonemes);
                valid = IsFile(convertedPhonemes.string());
            } catch (const std::exception& e) {
                engine::Log::Error(std::string("ManuscriptMedia: cannot write the phonemes: ") + e.what());
            }
        }
    } else if (clip && media) {
        valid = true;
    }
    // For sound and music the second move isn't tried. For a dialogue both have to succeed.
    if (valid) valid = ReplaceFile(converted, target) && (!dialogue || ReplaceFile(convertedPhonemes, phonemesTarget));
    // After a good import these names no longer exist and the calls do nothing; after a failed one
    // they clear what is left.
    RemoveQuietly(converted);
    RemoveQuietly(convertedPhonemes);
    if (!valid) {
        answer(false, inputName);
        co_return;
    }

    // Several frames may have passed, so the manuscript is looked up again. If it or the entry is
    // gone the update is left out, but the files are in place and the answer is still a success.
    m = manuscript.Get();
    std::shared_ptr<engine::Json> copy = m ? EntryCopy(*m, index) : nullptr;
    if (copy) {
        SetRecorded(*copy, true);
        auto updated = std::make_shared<bool>(false);
        engine::Routine update = UpdateInstruction(manuscript, engine::Ref<InstructionBase>(InstructionAt(*m, index)), index, copy, updated);
        co_await update;
    }
    if (Manuscript* after = manuscript.Get()) after->RelistRecordingFiles();
    answer(true, inputName);
}

// ---- a picture for a scene ----

void ManuscriptMedia::SetUserTexture(Manuscript& manuscript, std::int32_t index, const std::string& path,
                                     const std::string& message, StatusCallback onComplete) {
    manuscript.StartRoutine(ChooseUserTexture(engine::Ref<Manuscript>(&manuscript), index, path, message, std::move(onComplete)));
}

engine::Routine ManuscriptMedia::ChooseUserTexture(engine::Ref<Manuscript> manuscript, std::int32_t index, std::string path,
                                                   std::string message, StatusCallback onComplete) {
    // Covers the case that the manuscript goes away while its update is awaited.
    StatusAnswer answer(std::move(onComplete), [](StatusCallback& c) { c(Failure(kNoScene)); });
    while (manuscript && manuscript->IsUpdating) co_await engine::NextFrame{};
    Manuscript* m = manuscript.Get();
    InstructionBase* scene = m ? InstructionAt(*m, index) : nullptr;
    // An instruction of another type is treated like a missing one and gets the same message.
    if (scene && scene->InstructionType() != "scene") scene = nullptr;
    // The picture is named by the scene's GUID alone: without one there is nothing it may replace.
    const std::optional<std::string> stem = scene ? ImportedAudioFiles::FileName(scene->Guid(), "") : std::nullopt;
    IFileWrapper* store = m ? m->GetFileWrapper() : nullptr;
    if (!stem || !store) {
        answer(Failure(kNoScene));
        co_return;
    }
    // Starts as a failure with the caller's message, which is kept unless the picture is stored.
    // So a failed pick, an unknown type and a failed write are all answered with that text.
    engine::Json status = Failure(message);

    std::error_code ec;
    std::optional<std::string> bytes;
    // Compared and stored in lower case: "Photo.JPG" counts as ".jpg" and is saved as the scene's
    // GUID plus ".jpg".
    const std::string extension = Lowered(fs::path(path).extension().string());
    const bool known = std::find_if(std::begin(kPictureExtensions), std::end(kPictureExtensions),
                                    [&](const char* e) { return extension == e; }) != std::end(kPictureExtensions);
    if (IsFile(path) && known) {
        const auto size = fs::file_size(path, ec);
        // The size is tested before reading, so a file that is too large isn't loaded into memory.
        if (!ec && size <= static_cast<std::uintmax_t>(MaxPictureBytes)) {
            std::ifstream in(path, std::ios::binary);
            std::string read((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            if (in.good() || in.eof()) bytes = std::move(read);
        }
    }
    // An empty file ends here like an unreadable one: no folder, no change, and the status remains
    // a failure.
    const std::optional<std::string> folder = bytes && !bytes->empty() ? store->CreateDirectory(m->ID) : std::nullopt;
    if (folder) {
        const fs::path target = fs::path(*folder) / (*stem + extension);
        const fs::path written = fs::path(*folder) / (*stem + extension + ".import");
        bool ok = false;
        {
            std::ofstream out(written, std::ios::binary | std::ios::trunc);
            out.write(bytes->data(), static_cast<std::streamsize>(bytes->size()));
            // Closed before the test, because a full disk may show only when the buffered bytes
            // are flushed.
            out.close();
            ok = static_cast<bool>(out);
        }
        if (ok) {
            // The scene's earlier picture, under any of its names; nothing else of the folder.
            for (const char* e : kPictureExtensions) {
                // All known extensions are cleared: with an old .png left beside a new .jpg the
                // scene would find two pictures. This waits until the new file is completely
                // written.
                if (FileHandlePtr old = store->FindFile(m->ID, *stem + e)) store->DeleteFile(old->FullName());
            }
            ok = ReplaceFile(written, target);
        }
        // Does nothing after a successful move and removes the partial file after a failed write.
        RemoveQuietly(written);
        if (ok) {
            status["error"] = false;
            status["displayError"] = false;
            message.clear();
        }
    }
    status["message"] = message;
    answer(status);
}

// ---- previews ----

void ManuscriptMedia::PreviewSound(Manuscript& manuscript, const std::string& type, const std::string& id,
                                   DoneCallback onComplete) {
    IContentManager<ContentBase>* catalogue = ContentServiceProvider::ContentDatabase();
    if (!catalogue) {
        if (onComplete) onComplete(false);
        return;
    }
    // Content may arrive after this object is gone. The callback owns a share of the flag and
    // tests it before it touches a member.
    std::shared_ptr<bool> stillHere = alive;
    catalogue->InstantiateContent(manuscript.GetLoadState(), id, [this, stillHere, type, onComplete](ContentInstance* instance) {
        if (!*stillHere || !instance) {
            if (onComplete) onComplete(false);
            return;
        }
        // One sound preview at a time: the previous one is stopped before the new one is looked
        // up, so it also ends if the new one turns out to have no sound.
        if (engine::AudioSource* running = soundPreview.Get(); running && running->IsPlaying()) running->Stop();
        AudioSourceContainer* source = nullptr;
        // Music comes as several clips, and its loop is the one to hear; content that isn't a
        // MusicInstance leaves source null and is answered with false.
        if (type == "music") {
            if (auto* music = dynamic_cast<MusicInstance*>(instance)) source = music->GetAudioSource(MusicClipType::Loop);
        } else {
            source = instance->GetAudioSource();
        }
        if (!source) {
            if (onComplete) onComplete(false);
            return;
        }
        // Held as a Ref, so StopPreviewSound finds null and does nothing once the source has been
        // destroyed.
        soundPreview = engine::Ref<engine::AudioSource>(source->GetAudioSource());
        source->PlayAudio(0.0f, [source, onComplete](bool playing) {
            if (playing) source->StopAudio();
            if (onComplete) onComplete(playing);
        });
    });
}

void ManuscriptMedia::StopPreviewSound(Manuscript&) {
    if (engine::AudioSource* running = soundPreview.Get(); running && running->IsPlaying()) running->Stop();
}

// Speaks a sample in the chosen voice and ends when it has been heard. The strings are taken by
// value, because a coroutine's reference parameters may be gone after the first wait; the
// manuscript is held by a Ref for the same reason.
engine::Routine ManuscriptMedia::PreviewTTSVoice(Manuscript& manuscript, std::string id, std::string text, std::string voiceEffect,
                                                 float /*volume*/, DoneCallback onComplete) {
    IContentManager<ContentBase>* catalogue = ContentServiceProvider::ContentDatabase();
    auto* record = catalogue ? dynamic_cast<VoiceContent*>(catalogue->GetContentData(id)) : nullptr;
    std::shared_ptr<TTSVoiceBase> voice = record ? std::dynamic_pointer_cast<TTSVoiceBase>(record->Voice()) : nullptr;
    if (!voice) {
        if (onComplete) onComplete(false);
        co_return;
    }
    engine::Ref<Manuscript> owner(&manuscript);
    TTSObject* job = manuscript.GetObject().AddComponent<TTSObject>();
    engine::Ref<TTSObject> jobRef(job);
    // An empty effect name is passed as "none given". If the voice has no matching effect a
    // default one is used, so the request below gets an effect in any case.
    std::shared_ptr<const VoiceEffect> effect = record->GetVoiceEffects(voiceEffect.empty() ? std::nullopt : std::optional(voiceEffect));
    if (!effect) effect = std::make_shared<const VoiceEffect>();
    const std::string sample = text.empty() ? voice->GetSampleText() : text;
    // The callback fills the outer optional even when speech failed and the clip is null, which is
    // how the wait below tells a failure from an answer still to come.
    auto clip = std::make_shared<std::optional<engine::AudioClipPtr>>();
    job->TriggerSpeakRequest(voice, effect, sample,
                             [clip](InstructionTrack*, AnimationChannelListPtr, engine::AudioClipPtr result, const std::string&) {
                                 *clip = std::move(result);
                             },
                             nullptr, "");
    while (!clip->has_value() && jobRef) co_await engine::NextFrame{};
    // The job is a component on the manuscript's object, made for this request alone; without this
    // each preview would leave one behind.
    if (TTSObject* done = jobRef.Get()) done->GetScene().Destroy(done);
    engine::AudioClipPtr speech = clip->has_value() ? **clip : nullptr;
    // A missing owner is a failure even with speech at hand, since the source is created in its
    // scene.
    if (!speech || !owner) {
        if (!speech) engine::Log::Info("ManuscriptMedia: could not load audio");
        if (onComplete) onComplete(false);
        co_return;
    }
    engine::AudioSource* source = ttsPreview.Get();
    // The source is made at the first preview and used again by later ones. It is made anew if the
    // scene destroyed it in between.
    if (!source) {
        engine::Object* holder = owner->GetScene().CreateObject("TTSPreview");
        ttsPreviewObject = engine::Ref<engine::Object>(holder);
        source = holder->AddComponent<engine::AudioSource>();
        ttsPreview = engine::Ref<engine::AudioSource>(source);
    }
    // The source may still hold an earlier preview, so it is stopped and its position, loop and
    // volume are set again for the new clip.
    if (source->IsPlaying()) source->Stop();
    source->SetClip(speech);
    source->SetTime(0.0f);
    source->SetLoop(false);
    source->SetVolume(1.0f);
    source->Play();
    while (ttsPreview && ttsPreview->IsPlaying()) co_await engine::NextFrame{};
    // Reached when the sample has ended or been stopped, and also when the source was destroyed:
    // either way the preview is over and counts as done.
    if (onComplete) onComplete(true);
}

} // namespace qv
