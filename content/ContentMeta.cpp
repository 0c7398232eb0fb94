/*
 * Registers the music and sound components, with their field names, and the scene actor types in
 * the shared type registry.
 */
#include "content/ContentMeta.h"

#include "content/SceneActorTypes.h"
#include "contentfile/TypeRegistry.h"

namespace qv {

void RegisterContentTypes() {
    // The initializer of a function-local static runs once, so later calls skip the registration.
    static const bool registered = [] {
        using A = SerializedAssemblyType;
        TypeRegistry& r = TypeRegistry::Shared();
        r.Component<MusicMeta>(A::CURRENT, "MusicMeta").Field("Data", &MusicMeta::Data).Field("AudioClips", &MusicMeta::AudioClips);
        r.Component<SoundMeta>(A::CURRENT, "SoundMeta").Field("Data", &SoundMeta::Data).Field("AudioClips", &SoundMeta::AudioClips);
        RegisterSceneActorTypes();
        return true;
    }();
    (void)registered;
}

} // namespace qv
