#include "content/ActorContent.h"

#include "characters/shadow/QuorvaneContactShadow.h"
#include "content/AdditiveAnimationMeta.h"
#include "content/ContentInstance.h"
#include "content/MetaJson.h"
#include "content/ContentFileLoad.h"
#include "engine/Log.h"
#include "engine/Object.h"
#include "engine/Renderer.h"

#include <vector>

namespace qv {
namespace {

namespace mj = meta_json;

ActorContent::ActorDecorator& Decorator() {
    static ActorContent::ActorDecorator decorator;
    return decorator;
}

} // namespace

void ActorContent::SetActorDecorator(ActorDecorator decorator) { Decorator() = std::move(decorator); }

bool ActorContent::HasActorDecorator() { return static_cast<bool>(Decorator()); }

ActorContent::ActorContent(FileHandlePtr file, const engine::Json& metadata, const BundleVersion* version,
                           std::uint32_t crc32Checksum, ContentLocation loadLocation)
    : ContentBase(std::move(file), version, crc32Checksum, loadLocation) {
    Type = ResourceType::Actor;
    if (!metadata.is_object()) throw ContentRecordError("actor metadata is not a JSON object");
    if (mj::Has(metadata, "General")) {
        const engine::Json& general = metadata["General"];
        ID = mj::Text(general, "ID");
        DisplayName = mj::Text(general, "DisplayName");
        Gender = mj::Text(general, "gender");
    }
    if (mj::Has(metadata, "IsExtra")) {
        IsExtraCharacter = mj::Boolean(metadata, "IsExtra").value_or(false);
        ExtraBias = mj::Vector2(metadata, "ExtraBias", "extra actor metadata");
    }
    if (mj::Has(metadata, "Voice")) {
        const engine::Json& voice = metadata["Voice"];
        if (!mj::Has(voice, "voice")) throw ContentRecordError("actor voice lacks \"voice\"");
        VoiceID = mj::Text(voice, "voice");
        voiceEffect.emplace();
        PatchGender();
        if (mj::Has(voice, "properties")) {
            const engine::Json& p = voice["properties"];
            voiceEffect->pitch = mj::Float(p, "pitch");
            voiceEffect->bass = mj::Float(p, "bass");
            voiceEffect->treble = mj::Float(p, "treble");
            voiceEffect->overdrive = mj::Float(p, "overdrive");
            const std::string echo = mj::Text(p, "echo");
            if (!echo.empty()) voiceEffect->echo = echo;
            voiceEffect->gain = mj::Float(p, "gain");
            if (mj::Has(p, "effects") && p["effects"].is_array()) {
                std::vector<std::string> effects;
                for (const engine::Json& e : p["effects"]) effects.push_back(e.is_string() ? e.get<std::string>() : e.dump());
                voiceEffect->effects = std::move(effects);
            }
        }
    }
}

void ActorContent::PatchGender() {
    if (IsCustomCharacter) return;
    auto contains = [this](const std::string& name) { return !name.empty() && VoiceID.find(name) != std::string::npos; };
    if (contains(FEMALE_VOICE_NAME) || (!DEFAULT_FEMALE_VOICE.empty() && VoiceID == DEFAULT_FEMALE_VOICE)) {
        Gender = "female";
    } else if (contains(MALE_VOICE_NAME) || (!DEFAULT_MALE_VOICE.empty() && VoiceID == DEFAULT_MALE_VOICE)) {
        Gender = "male";
    }
}

bool ActorContent::Validate() const {
    if (IsPredefinedCharacter) return false;
    if (IsExtraCharacter) return true;
    return !ID.empty() && !VoiceID.empty() && voiceEffect.has_value();
}

engine::Json ActorContent::GetJsonRepresentation() const {
    if (!Validate()) return nullptr;
    engine::Json j = engine::Json::object();
    j["id"] = ID;
    j["name"] = DisplayName;
    j["preInstalled"] = FilePreInstalled();
    j["type"] = IsExtraCharacter ? "extra" : "character";
    return j;
}

void ActorContent::DeleteBundle() {
    if (IsCustomCharacter) return;
    DeleteBundleFile();
}

engine::Routine ActorContent::CreateContentInstance(ManuscriptLoadState*, InstanceCallback callback) {
    // Optimised loading off: the actor's meshes stay readable for its face and body set-up.
    NodePtr root = LoadWholeContentFile(FilePath, false);
    if (!root || !root->GetSceneObject()) {
        if (callback) callback(nullptr);
        co_return;
    }
    engine::Object& actor = *root->GetSceneObject();
    engine::SkinnedMeshRenderer* face = nullptr;
    if (EngineNodeBase* head = EngineNodeBase::FindNodeWithName(root.get(), "BaseHead")) {
        if (engine::Object* headObject = head->GetSceneObject()) face = headObject->GetComponent<engine::SkinnedMeshRenderer>();
    }
    if (const ActorDecorator& decorate = Decorator()) {
        decorate(actor, face, actor.GetComponent<AdditiveAnimationMeta>());
    } else {
        engine::Log::Error("No actor decorator installed: " + ID + " has no gaze or face");
    }
    if (!actor.GetComponent<QuorvaneContactShadow>()) actor.AddComponent<QuorvaneContactShadow>();
    if (callback) callback(std::make_unique<ContentInstance>(std::move(root), ResourceType::Actor));
}

} // namespace qv
