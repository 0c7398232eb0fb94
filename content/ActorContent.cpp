/*
 * Turns actor records into live actors along two roads. Records made from metadata load their
 * content file whole and are dressed by an installed decorator; user-made ones are read from a
 * character data file, repaired first when old, then baked over frames or handed to the avatar
 * platform's own instantiation. Decorator and head repair are process-wide functions to be
 * installed before such actors are created: without the decorator an actor is still built but
 * lacks what it adds, without the repair an old baked file is refused. Failures that these
 * routines detect reach the callback as null.
 */
#include "content/ActorContent.h"

#include "characters/baked/BakedCharacterError.h"
#include "characters/baked/BakedCharacterObject.h"
#include "characters/data/ConversionHelp.h"
#include "characters/data/QCDFileFormat.h"
#include "characters/graphics/ShaderHelp.h"
#include "characters/mesh/AttachMeshObject.h"
#include "characters/shadow/QuorvaneContactShadow.h"
#include "content/AdditiveAnimationMeta.h"
#include "content/CCInstance.h"
#include "content/DovinaCCInstance.h"
#include "content/ContentInstance.h"
#include "content/MetaJson.h"
#include "content/ContentFileLoad.h"
#include "engine/Log.h"
#include "engine/Material.h"
#include "engine/Texture.h"
#include "engine/Transform.h"
#include "host/files/IFileWrapper.h"
#include "engine/Object.h"
#include "engine/Renderer.h"
#include "engine/Scene.h"
#include "engine/JsonParse.h"

#include <vector>

namespace qv {
namespace {

namespace mj = meta_json;

// Built at the first call, so a setter works even while other globals are still being initialised.
// Returning a reference lets the setter, the check and both creation routines share one function
// object.
ActorContent::ActorDecorator& Decorator() {
    static ActorContent::ActorDecorator decorator;
    return decorator;
}

ActorContent::HeadMeshRepair& Repair() {
    static ActorContent::HeadMeshRepair repair;
    return repair;
}

} // namespace

// The lookup runs once and its result is kept, a null included, so a failed lookup is not tried
// again.
engine::Texture2D* ActorContent::LIGHTRAMP_TEXTURE() {
    static engine::Texture2D* const texture = ShaderHelp::GetTextureResource<engine::Texture2D>(TextureResources::LightRamp);
    return texture;
}

void ActorContent::SetHeadMeshRepair(HeadMeshRepair repair) { Repair() = std::move(repair); }

bool ActorContent::HasHeadMeshRepair() { return static_cast<bool>(Repair()); }

// Affects actors built later: a custom character already under way keeps the copy it captured. An
// empty function uninstalls the decorator.
void ActorContent::SetActorDecorator(ActorDecorator decorator) { Decorator() = std::move(decorator); }

bool ActorContent::HasActorDecorator() { return static_cast<bool>(Decorator()); }

// The sections are optional, but a present one may be refused. Without "General" the ID stays
// empty, which Validate accepts for extras only.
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
    // The presence of the key, not its value, makes the bias required: {"IsExtra": false} without
    // "ExtraBias" is refused too.
    if (mj::Has(metadata, "IsExtra")) {
        IsExtraCharacter = mj::Boolean(metadata, "IsExtra").value_or(false);
        ExtraBias = mj::Vector2(metadata, "ExtraBias", "extra actor metadata");
    }
    if (mj::Has(metadata, "Voice")) {
        const engine::Json& voice = metadata["Voice"];
        if (!mj::Has(voice, "voice")) throw ContentRecordError("actor voice lacks \"voice\"");
        VoiceID = mj::Text(voice, "voice");
        // Created even when the voice has no "properties", because Validate demands an effect of a
        // normal actor. A voice of {"voice": "owen-1"} thus gives a default effect and, through
        // PatchGender, the gender "male".
        voiceEffect.emplace();
        // Has to follow the reading of both "General" and VoiceID: it searches VoiceID and
        // overrides the gender given by the metadata.
        PatchGender();
        if (mj::Has(voice, "properties")) {
            const engine::Json& p = voice["properties"];
            voiceEffect->pitch = mj::Float(p, "pitch");
            voiceEffect->bass = mj::Float(p, "bass");
            voiceEffect->treble = mj::Float(p, "treble");
            voiceEffect->overdrive = mj::Float(p, "overdrive");
            const std::string echo = mj::Text(p, "echo");
            // An empty or absent echo leaves the optional unset instead of storing an empty name.
            if (!echo.empty()) voiceEffect->echo = echo;
            voiceEffect->gain = mj::Float(p, "gain");
            if (mj::Has(p, "effects") && p["effects"].is_array()) {
                std::vector<std::string> effects;
                // Entries that are not strings are kept as their JSON text, so ["hall", 3] becomes
                // "hall" and "3".
                for (const engine::Json& e : p["effects"]) effects.push_back(e.is_string() ? e.get<std::string>() : e.dump());
                voiceEffect->effects = std::move(effects);
            }
        }
    }
}

// The base is initialised before the members, so it can still read the file from the parameter;
// the pointer is moved into CustomCharacterTemplate afterwards, which is why the body uses the
// member. A null character gives a record without file, name or voice.
ActorContent::ActorContent(std::string id, std::shared_ptr<CharacterReference> character, std::optional<VoiceEffect> effect,
                           IFileWrapper* store, bool predefined)
    : ContentBase(character ? character->CharacterFile : nullptr, ContentLocation::BuiltinPath),
      IsCustomCharacter(true), IsPredefinedCharacter(predefined), voiceEffect(std::move(effect)),
      CustomCharacterTemplate(std::move(character)), fileWrapper(store) {
    ID = std::move(id);
    Type = ResourceType::Actor;
    if (CustomCharacterTemplate && CustomCharacterTemplate->JSONTemplate) {
        const ExtendedJObject& t = *CustomCharacterTemplate->JSONTemplate;
        DisplayName = t.Text("name");
        Gender = t.Text("gender");
        // Gender and voice are taken from the template as they stand, without PatchGender. If the
        // voice id is missing or not a string, VoiceID stays empty and Validate rejects the
        // record.
        if (std::optional<engine::Json> voice = t.GetVoiceToken(); voice && voice->is_object()) {
            auto it = voice->find("id");
            if (it != voice->end() && it->is_string()) VoiceID = it->get<std::string>();
        }
    }
}

// Derives the gender from the voice, female names and default first, so a voice matching both
// counts as female. With no match the gender from the metadata stays.
void ActorContent::PatchGender() {
    if (IsCustomCharacter) return;
    // An empty name must be ruled out first: searching for an empty string succeeds at position 0
    // and would match whatever the voice is. The search is case-sensitive.
    auto contains = [this](const std::string& name) { return !name.empty() && VoiceID.find(name) != std::string::npos; };
    if (contains(FEMALE_VOICE_NAME) || (!DEFAULT_FEMALE_VOICE.empty() && VoiceID == DEFAULT_FEMALE_VOICE)) {
        Gender = "female";
    } else if (contains(MALE_VOICE_NAME) || (!DEFAULT_MALE_VOICE.empty() && VoiceID == DEFAULT_MALE_VOICE)) {
        Gender = "male";
    }
}

// The order matters: a predefined character is rejected before anything else, and an extra passes
// before the voice checks because it may have neither ID nor voice.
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

void ActorContent::CopyContent(IFileWrapper& store) {
    if (!CustomCharacterTemplate) return;
    const FileHandlePtr& data = CustomCharacterTemplate->CharacterFile;
    // Standard exceptions from the file work are logged and go no further, so one character that
    // cannot be copied does not interrupt the caller.
    try {
        if (!data || !data->Exists() || store.FindFile("", data->Name())) return;
        FileHandlePtr target = store.CreateFile(data->Name());
        if (!target) {
            engine::Log::Error("The character file " + data->Name() + " cannot be created in the store");
            return;
        }
        data->CopyFile(*target);
        const FileHandlePtr& thumbnail = CustomCharacterTemplate->ThumbnailFile;
        if (thumbnail && thumbnail->Exists() && !store.FindFile("", thumbnail->Name())) {
            if (FileHandlePtr thumbTarget = store.CreateFile(thumbnail->Name())) thumbnail->CopyFile(*thumbTarget);
        }
    } catch (const std::exception& e) {
        engine::Log::Error("Copying the character " + ID + " into the store failed: " + e.what());
    }
}

void ActorContent::DeleteBundle() {
    // The data file of a user-made character is left alone by this call.
    if (IsCustomCharacter) return;
    DeleteBundleFile();
}

engine::Routine ActorContent::CreateContentInstance(ManuscriptLoadState* manuscriptLoadState, InstanceCallback callback) {
    // The routines are static and take their inputs by value, so these live in the coroutine frame
    // and a running load does not depend on this record. The store and the load state are raw
    // pointers and have to outlive the routine.
    if (IsCustomCharacter) return CreateCustomCharacter(CustomCharacterTemplate, fileWrapper, manuscriptLoadState, std::move(callback));
    return CreateBuiltinActor(FilePath, ID, std::move(callback));
}

engine::Routine ActorContent::CreateCustomCharacter(std::shared_ptr<CharacterReference> character, IFileWrapper* store,
                                                    ManuscriptLoadState* manuscriptLoadState, InstanceCallback callback) {
    // Capturing by reference holds across suspensions, since the callback parameter lives in the
    // coroutine frame as well.
    auto fail = [&callback] {
        if (callback) callback(nullptr);
    };
    if (!character || !character->CharacterFile) {
        fail();
        co_return;
    }
    const FileHandlePtr file = character->CharacterFile;
    auto data = std::make_shared<QCDFileFormat>(file);
    data->LoadTemplate();
    // A missing template chunk gives a null JSON value and malformed text no object either, so the
    // single check below covers both, along with a missing header.
    QCDFileFormat::ElementPtr tmpl = data->GetItem(QCDdataParts::Template).GetElement(QCDdataType::TmpL, 0);
    const engine::Json json = tmpl ? engine::ParseJson(data->TextOf(tmpl->Data), false)
                                   : engine::Json();
    if (!data->GetFileHeader() || !json.is_object()) {
        engine::Log::Error("The custom character cannot be read: " + file->FullName());
        fail();
        co_return;
    }
    auto characterTemplate = std::make_shared<ExtendedJObject>(json);
    // A copy, so the version and save setting tested below do not depend on what happens to the
    // file object later.
    const QCDFileFormat::FileHeader header = *data->GetFileHeader();
    // Both conditions are needed: an old file that holds no baked data skips the repair and goes
    // on with its template.
    if (header.GetVersion() < QCDFileFormat::AsciiTextVersion &&
        header.GetSaveSetting() == QCDSaveSettings::ContainsBakedData) {
        // Old baked files lack the head the film character needs: rebuilt and rewritten first,
        // which needs the store the character belongs to.
        if (!store) {
            engine::Log::Error("Cannot load old qcd version: " + std::to_string(header.GetVersion()) + "\nFor file: " +
                               file->FullName());
            fail();
            co_return;
        }
        const HeadMeshRepair& repair = Repair();
        if (!repair) {
            engine::Log::Error("No head-mesh repair is installed: the old character file " + file->FullName() +
                               " cannot be loaded");
            fail();
            co_return;
        }
        engine::Log::Info("Patching old QCD file.");
        bool repaired = false;
        try {
            // The parsed template is set on a local copy, so the shared catalogue record keeps its
            // own JSONTemplate.
            CharacterReference reference = *character;
            reference.JSONTemplate = characterTemplate;
            repaired = repair(reference, *data, store);
        } catch (const std::exception& e) {
            engine::Log::Error("The head mesh of " + file->FullName() + " cannot be repaired: " + e.what());
        }
        co_await engine::NextFrame{};
        co_await engine::NextFrame{};
        // A repair that returned false and one that threw end alike here; only the latter has been
        // logged above.
        if (!repaired) {
            fail();
            co_return;
        }
    }
    if (!characterTemplate->IsQuorvaneCharacter()) {
        // Avatar-platform templates are built by the platform's actor road, not from baked data.
        engine::Routine avatar = DovinaCCInstance::Instantiate(
            characterTemplate->Data(), manuscriptLoadState,
            [callback](std::unique_ptr<DovinaCCInstance> instance) {
                if (callback) callback(std::move(instance));
            },
            [callback](const std::string&) {
                if (callback) callback(nullptr);
            });
        co_await std::move(avatar);
        co_return;
    }
    // After a repair the file object may already hold its chunks; they are then used as they are
    // and not read again.
    if (!data->IsLoaded() && !data->LoadBakedCharacter()) {
        fail();
        co_return;
    }
    engine::Scene* scene = engine::Scene::Current();
    if (!scene) {
        engine::Log::Error("No scene to build the custom character in: " + file->FullName());
        fail();
        co_return;
    }
    std::shared_ptr<BakedCharacterObject> baked;
    try {
        const ActorDecorator& decorate = Decorator();
        if (!decorate) engine::Log::Error("No actor decorator installed: " + file->FullName() + " has no gaze, face or shadow");
        baked = std::make_shared<BakedCharacterObject>(
            *scene, BakedCharacterObject::SkeletonID(*characterTemplate), characterTemplate, data,
            [decorate](engine::Object& actor, engine::SkinnedMeshRenderer* head) {
                if (decorate) decorate(actor, head, nullptr);
            });
    } catch (const BakedCharacterError& e) {
        engine::Log::Error("The baked character cannot be built from " + file->FullName() + ": " + e.what());
        fail();
        co_return;
    }
    // The bake advances over frames, so the state is polled once per frame. The abort check comes
    // before the wait, and stopping destroys the partly built character.
    while (baked->IsBeingUpdated()) {
        if (AbortContentLoad(manuscriptLoadState)) {
            engine::Log::Info("aborting custom character bake");
            baked->DestroyCharacter();
            co_return;
        }
        co_await engine::NextFrame{};
    }
    // Fetched in its own statement because baked is moved from in the next one, and the order in
    // which arguments are evaluated is unspecified.
    engine::Object* avatar = baked->avatarGO();
    if (callback) callback(CCInstance::Of(std::move(baked), avatar, ResourceType::Actor));
}

// Nothing is awaited here, so loading, dressing and the callback all happen within one step of the
// routine.
engine::Routine ActorContent::CreateBuiltinActor(FileHandlePtr filePath, std::string id, InstanceCallback callback) {
    const std::string& ID = id;
    const FileHandlePtr& FilePath = filePath;
    // Optimised loading off: the actor's meshes stay readable for its face and body set-up.
    NodePtr root = LoadWholeContentFile(FilePath, false);
    if (!root || !root->GetSceneObject()) {
        if (callback) callback(nullptr);
        co_return;
    }
    engine::Object& actor = *root->GetSceneObject();
    // Stays null when there is no "BaseHead" node or it has no skinned mesh; the decorator accepts
    // that, and the facial hair step is skipped.
    engine::SkinnedMeshRenderer* face = nullptr;
    if (EngineNodeBase* head = EngineNodeBase::FindNodeWithName(root.get(), "BaseHead")) {
        if (engine::Object* headObject = head->GetSceneObject()) face = headObject->GetComponent<engine::SkinnedMeshRenderer>();
    }
    if (const ActorDecorator& decorate = Decorator()) {
        decorate(actor, face, actor.GetComponent<AdditiveAnimationMeta>());
    } else {
        engine::Log::Error("No actor decorator installed: " + ID + " has no gaze or face");
    }
    // Added only when the object has none yet, so an actor whose content file brings its own
    // shadow does not get a second one.
    if (!actor.GetComponent<QuorvaneContactShadow>()) actor.AddComponent<QuorvaneContactShadow>();
    // Facial hair glued to the face follows its vertices.
    if (face) {
        if (auto* attach = face->GetObject().GetComponent<AttachMeshObject>()) attach->Initialize(face);
    }
    // Body, renderer and material may each be absent; the light ramp is then left out and the
    // actor is still delivered.
    if (engine::Transform* body = actor.GetTransform().Find("PlaceGeometryHere/BaseBodyGeo")) {
        auto* skinned = body->GetObject().GetComponent<engine::SkinnedMeshRenderer>();
        if (engine::Material* material = skinned ? skinned->SharedMaterial() : nullptr) {
            material->SetTexture("_LightRamp", LIGHTRAMP_TEXTURE());
        }
    }
    if (callback) callback(std::make_unique<ContentInstance>(std::move(root), ResourceType::Actor));
}

} // namespace qv
