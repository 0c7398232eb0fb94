#pragma once
// The files a music or sound instruction keeps for imported audio in its manuscript's folder:
// its "GUID" followed by ".wav" and ".phonemes". Only a text in GUID form names a file, so a
// document's "GUID" can never reach outside the folder.
#include "engine/AudioClip.h"
#include "engine/Json.h"
#include "engine/Ref.h"
#include "engine/Routine.h"
#include "host/files/IFileHandle.h"

#include <functional>
#include <optional>
#include <string>

namespace qv {

class IFileWrapper;
}
namespace engine {
class AudioSource;
class Component;
class Object;
class Scene;
}
namespace qv {

class ImportedAudioFiles {
public:
    // guid + extension when the token is a GUID text; none otherwise.
    static std::optional<std::string> FileName(const engine::Json& guid, const char* extension);
    // The imported WAV in the folder, or null (missing, or no GUID).
    static FileHandlePtr FindWav(IFileWrapper* fileWrapper, const std::string& folder, const engine::Json& guid);
    // Deletes the ".wav" and ".phonemes" of the GUID from the folder where they exist.
    static void Delete(IFileWrapper* fileWrapper, const std::string& folder, const engine::Json& guid);

    // The object named after the GUID that plays the imported audio: its source, not playing on
    // awake, looping as asked.
    static engine::AudioSource* CreateSource(engine::Scene& scene, const engine::Json& guid, bool loop,
                                             engine::Ref<engine::Object>& holder);

    // Reads the WAV in a later frame and, while the owner is still there, sets the clip on the
    // source and hands it on; a file that cannot be played is reported for `who` and answered with
    // a null clip and its reason.
    using Loaded = std::function<void(engine::AudioClipPtr clip, const std::string& error)>;
    static engine::Routine LoadOnto(FileHandlePtr file, engine::Ref<engine::Component> owner,
                                    engine::Ref<engine::AudioSource> source, std::string who, Loaded onDone);
};

} // namespace qv
