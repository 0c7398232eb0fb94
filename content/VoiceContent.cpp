/*
 * Wraps a voice as a content record: the constructor copies the voice's identity and builds one
 * effect per variation in its metadata, and later calls look these up or pass on to the voice.
 * Only content loaded from DocumentsPath is ever deleted or gives way to an incoming version.
 */
#include "content/VoiceContent.h"

#include "engine/Log.h"

namespace qv {
namespace {

// A missing or non-numeric value counts as 0.
float Number(const engine::Json& object, const char* key) {
    const auto it = object.find(key);
    return it != object.end() && it->is_number() ? it->get<float>() : 0.0f;
}

} // namespace

VoiceContent::VoiceContent(std::shared_ptr<IContentVoice> voice, ContentLocation loadLocation)
    : ContentBase(nullptr, loadLocation), voice_(std::move(voice)) {
    if (voice_ == nullptr) throw ContentRecordError("a voice record needs a voice");
    Type = ResourceType::Voice;
    ID = voice_->ID();
    Name = voice_->Name();
    FilePath = voice_->FileHandle();
    CRC32Checksum = voice_->checksum();
    voiceMeta_ = voice_->voiceMeta();

    // find is called only on an object; other metadata takes end() and ends in the exception
    // below.
    const auto variations = voiceMeta_.is_object() ? voiceMeta_.find("variations") : voiceMeta_.end();
    if (variations == voiceMeta_.end() || !variations->is_array()) {
        throw ContentRecordError("the voice " + ID + " has no \"variations\" array");
    }
    for (const auto& variation : *variations) {
        if (!variation.is_object()) throw ContentRecordError("a variation of the voice " + ID + " is not an object");
        const auto id = variation.find("id");
        // A numeric id 3 becomes the key "3", so it clashes with a string id "3". Variations
        // without a usable id share the empty key, so a second one throws.
        const std::string key = id != variation.end() && id->is_string() ? id->get<std::string>()
                                : id != variation.end() && id->is_number() ? id->dump()
                                                                            : std::string();
        auto effect = voice_->CreateVoiceEffect(Number(variation, "pitch"), Number(variation, "bass"),
                                                Number(variation, "treble"));
        if (!voiceEffects_.emplace(key, std::move(effect)).second) {
            throw ContentRecordError("the voice " + ID + " has two variations \"" + key + "\"");
        }
    }
}

std::shared_ptr<const VoiceEffect> VoiceContent::GetVoiceEffects(const std::optional<std::string>& variationId) const {
    if (!variationId) return nullptr;
    const auto it = voiceEffects_.find(*variationId);
    // An unknown id gives null, just as no id does.
    return it != voiceEffects_.end() ? it->second : nullptr;
}

engine::Json VoiceContent::GetSoundsArray() const {
    const auto sounds = voiceMeta_.is_object() ? voiceMeta_.find("sounds") : voiceMeta_.end();
    if (sounds != voiceMeta_.end() && sounds->is_array()) return *sounds;
    return engine::Json::array();
}

engine::Json VoiceContent::GetJsonRepresentation() const {
    engine::Json j = engine::Json::object();
    j["id"] = ID;
    j["name"] = Name;
    j["preInstalled"] = FilePreInstalled();
    j["gender"] = voice_->Gender();
    j["language"] = voice_->Language();
    j["type"] = "voice";
    return j;
}

// The incoming record is not looked at; the choice rests on where this one was loaded from.
VersionResult VoiceContent::CompareVersions(const ContentBase& /*incoming*/) const {
    return LoadLocation == ContentLocation::DocumentsPath ? VersionResult::DeleteExistingContent
                                                          : VersionResult::KeepExistingContent;
}

void VoiceContent::DisableBackup() { voice_->DisableBackup(); }

void VoiceContent::Destroy() {
    // The flag keeps voice_->Destroy() from running twice, as when DeleteBundle follows an earlier
    // Destroy.
    if (!IsDestroyed) voice_->Destroy();
    IsDestroyed = true;
}

void VoiceContent::ReleaseExternalResources() {
    if (voice_ != nullptr) voice_->Shutdown();
}

void VoiceContent::DeleteBundle() {
    if (LoadLocation != ContentLocation::DocumentsPath || voice_ == nullptr) return;
    // The voice is destroyed before its files are deleted; voice_ itself stays set, so the next
    // call is still valid.
    Destroy();
    voice_->DeleteFiles();
}

void VoiceContent::DeleteBundleKeepingFolder() {
    if (LoadLocation != ContentLocation::DocumentsPath || voice_ == nullptr) return;
    Destroy();
    DeleteBundleFile();
}

} // namespace qv
