/*
 * Turns a loaded scene tree and its content record into a running scene: the constructor resolves
 * the meta component, picture surfaces, locations, effects, camera settings and ambience source in
 * one pass. Extras come later: LoadExtras requests them, callbacks fill a shared table as they
 * arrive, and EnableExtras places them and rebuilds the animation list. The play, reset and stop
 * methods walk the effect and animation lists and run routines on the scene's meta component, so
 * they depend on that component being alive and enabled. Destroy first cuts off outside handles,
 * then tears down the scene, and returns the extras last.
 */
#include "content/SceneInstance.h"

#include "content/AnimatorInstance.h"
#include "content/ExtraCharacterDatabase.h"
#include "content/ActorContent.h"
#include "content/SceneContent.h"
#include "content/SceneMeta.h"
#include "content/UserTexture.h"
#include "engine/Animator.h"
#include "engine/Camera.h"
#include "engine/LayerMask.h"
#include "engine/Log.h"
#include "engine/Object.h"
#include "engine/Random.h"
#include "engine/Scene.h"
#include "engine/Transform.h"
#include "host/platform/CrashHelp.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

namespace qv {
namespace {

// Compares byte by byte. The lambda takes unsigned char because std::tolower is undefined for
// negative values, which a plain char holding a non-ASCII byte can have.
bool EqualsIgnoringCase(const std::string& a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](unsigned char x, unsigned char y) {
               return std::tolower(x) == std::tolower(y);
           });
}

// Depth-first search that tests the object itself before its children, so the root can be the
// match and an earlier branch wins over a later one, however deep the hit lies.
engine::Object* FindObjectIgnoringCase(engine::Object& object, std::string_view name) {
    if (EqualsIgnoringCase(object.Name(), name)) return &object;
    for (engine::Transform* child : object.GetTransform().Children()) {
        if (engine::Object* found = FindObjectIgnoringCase(child->GetObject(), name)) return found;
    }
    return nullptr;
}

// Switches off every node that shows the scene object, so showing the tree leaves it hidden.
void ToggleNodesOf(EngineNodeBase* root, const engine::Object* object, bool enabled) {
    // An explicit stack replaces recursion. The walk goes on after a match because several nodes
    // can show the same object, and missing one would let it reappear with the tree.
    std::vector<EngineNodeBase*> stack;
    if (root) stack.push_back(root);
    while (!stack.empty()) {
        EngineNodeBase* node = stack.back();
        stack.pop_back();
        if (node->GetSceneObject() == object) node->ToggleNode(enabled);
        for (const auto& child : node->ChildNodes()) stack.push_back(child.get());
    }
}

// Below an object that has a surface the search stops.
void FindUserTextures(engine::Object& object, std::vector<engine::Ref<UserTexture>>& out) {
    if (UserTexture* surface = object.GetComponent<UserTexture>()) {
        out.push_back(surface);
        return;
    }
    for (engine::Transform* child : object.GetTransform().Children()) FindUserTextures(child->GetObject(), out);
}

// Looks up the marker component's Name in the given table. A missing marker, an empty name and a
// name not in the table all give Default; the comparison is case-sensitive, so "frontfacing" does
// not select FrontFacing.
template <class Behaviour, class Types>
Types BehaviourType(engine::Object* root, std::initializer_list<std::pair<const char*, Types>> names) {
    Behaviour* marker = root ? root->GetComponentInChildren<Behaviour>(true) : nullptr;
    if (!marker || marker->Name.empty()) return Types::Default;
    for (const auto& [name, value] : names) {
        if (marker->Name == name) return value;
    }
    return Types::Default;
}

// Decodes UTF-8 into UTF-16 units, because the seed hash is defined over those units and not over
// bytes. A lead byte whose sequence would run past the end of the string is taken as a single unit
// of its own value, so the index never steps beyond the data.
std::u16string Utf16(const std::string& s) {
    std::u16string out;
    for (std::size_t i = 0; i < s.size();) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        std::uint32_t cp = c;
        std::size_t len = 1;
        if (c >= 0xF0 && i + 3 < s.size() + 0) {
            cp = ((c & 0x07u) << 18) | ((s[i + 1] & 0x3Fu) << 12) | ((s[i + 2] & 0x3Fu) << 6) | (s[i + 3] & 0x3Fu);
            len = 4;
        } else if (c >= 0xE0 && i + 2 < s.size()) {
            cp = ((c & 0x0Fu) << 12) | ((s[i + 1] & 0x3Fu) << 6) | (s[i + 2] & 0x3Fu);
            len = 3;
        } else if (c >= 0xC0 && i + 1 < s.size()) {
            // Two-byte form: C3 A9 gives (3 << 6) | 0x29 = 0xE9, one unit.
            cp = ((c & 0x1Fu) << 6) | (s[i + 1] & 0x3Fu);
            len = 2;
        }
        // Code points above the 16-bit range become a surrogate pair. U+1F600 leaves 0xF600 after
        // the subtraction, which splits into D83D and DE00.
        if (cp >= 0x10000) {
            cp -= 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(cp));
        }
        i += len;
    }
    return out;
}

} // namespace

// Units at even positions feed h1 and those at odd positions feed h2, in unsigned arithmetic so
// that overflow wraps. For the id "A", h1 becomes 177573 ^ 65 = 177636, h2 stays 5381, and the
// result is 372029405. Changing any step changes the seed LoadExtras uses for existing scenes.
int SceneInstance::SeedOf(const std::string& id) {
    const std::u16string units = Utf16(id);
    std::uint32_t h1 = 5381;
    std::uint32_t h2 = 5381;
    for (std::size_t k = 0;; k += 2) {
        // A zero unit ends the hash just as the end of the string does, so text after an embedded
        // null has no influence.
        if (k >= units.size() || units[k] == 0) break;
        h1 = (h1 * 33u) ^ units[k];
        if (k + 1 >= units.size() || units[k + 1] == 0) break;
        h2 = (h2 * 33u) ^ units[k + 1];
    }
    const auto hash = static_cast<std::int32_t>(h1 + h2 * 1566083941u);
    // The smallest 32-bit value has no positive counterpart and negating it would overflow, so it
    // maps to the largest value instead. The seed is therefore never negative.
    if (hash == std::numeric_limits<std::int32_t>::min()) return std::numeric_limits<std::int32_t>::max();
    return hash < 0 ? -hash : hash;
}

// The rootNode parameter is moved into the base, so the body must read the RootNode member. The
// order inside matters too: surfaces have to be collected before DisableUserTextures can switch
// them off.
SceneInstance::SceneInstance(NodePtr rootNode, ResourceType type, SceneContent* record,
                             std::shared_ptr<AudioMetaData> ambience)
    : ContentInstance(std::move(rootNode), type), contentData(record) {
    if (Instance && !Instance->IsDestroyed()) MetaData = Instance->GetComponent<SceneMeta>();
    randomSeed = SeedOf(record ? record->ID : std::string());

    EngineNodeBase* locationsNode = RootNode ? EngineNodeBase::FindNodeWithName(RootNode.get(), "Locations") : nullptr;
    EngineNodeBase* camerasNode = RootNode ? EngineNodeBase::FindNodeWithName(RootNode.get(), "Cameras") : nullptr;
    if (Instance) FindUserTextures(*Instance, userTextures);
    DisableUserTextures();
    // As with the camera further down, ToggleNode(false) keeps a marker hidden when the whole tree
    // is shown later, while SetActive(false) hides it now. A scene without one of these nodes is
    // accepted.
    for (EngineNodeBase* marker : {locationsNode, camerasNode}) {
        if (!marker) continue;
        marker->ToggleNode(false);
        marker->SetActive(false);
    }

    GatherLocations();
    GatherEffects();

    if (Instance) {
        // The floor's layer is optional, so an exception here is reported and construction carries
        // on with the camera and sound.
        try {
            if (engine::Object* floor = FindObjectIgnoringCase(*Instance, "floor")) {
                const int water = engine::LayerMask::NameToLayer("Water");
                // A negative index means the layer name is not defined, and then the floor keeps
                // the layer it had.
                if (water >= 0) floor->SetLayer(water);
            }
        } catch (const std::exception& e) {
            CrashHelp::Report("SceneInstruction", e.what(), &e);
        }
        engine::Object* camera = FindObjectIgnoringCase(*Instance, "Camera");
        if (camera) {
            // Without a camera component CameraClearColor keeps its initial value, black with zero
            // alpha.
            if (auto* c = camera->GetComponent<engine::Camera>()) CameraClearColor = c->BackgroundColor();
        }
        CameraBehaviourType = BehaviourType<CameraBehaviour, CameraBehaviourTypes>(
            Instance.Get(), {{"Default", CameraBehaviourTypes::Default},
                       {"FrontFacing", CameraBehaviourTypes::FrontFacing},
                       {"FrontLocked", CameraBehaviourTypes::FrontLocked}});
        LookatOverrideBehaviour = BehaviourType<LookatBehaviour, LookatBehaviourTypes>(
            Instance.Get(), {{"Default", LookatBehaviourTypes::Default},
                       {"LookatCamera", LookatBehaviourTypes::LookatCamera},
                       {"LookatObject", LookatBehaviourTypes::LookatObject}});
        if (camera) {
            // Showing the scene activates every node: the camera's are switched off, so it stays
            // hidden and never paints the whole screen under the film's cameras.
            ToggleNodesOf(RootNode.get(), camera, false);
            camera->SetActive(false);
        }

        // The sound holder is a separate object created in the scene, and this instance keeps only
        // a reference to it. That is why Destroy has to remove it explicitly.
        audioSourceObject = Instance->GetScene().CreateObject(std::to_string(RootNode->GetReferenceID()));
        SceneMeta* meta = MetaData.Get();
        engine::AudioClipPtr clip = meta ? meta->AmbienceAudio : nullptr;
        EngineNodeBase* clipNode = clip ? EngineNodeBase::FindNodeWithObject(RootNode.get(), clip.get()) : nullptr;
        if (engine::Object* holder = audioSourceObject.Get()) {
            audioSource = std::make_unique<AudioSourceContainer>(holder, meta, clipNode,
                                                                 std::move(ambience), clip, true);
        }
    }
}

// Builds the list the location lookups work on. With no "Locations" array it stays empty, even if
// camera data exists. An exception midway keeps the locations added so far.
void SceneInstance::GatherLocations() {
    availableLocations.clear();
    if (!contentData || !contentData->Locations) return;
    try {
        // A scene without camera data has no establishing spot; its own locations still count.
        if (contentData->CameraMeta) {
            // The camera's spot goes in first, so it has index 0 and its id is already taken when
            // the record's locations are checked for duplicates.
            availableLocations.push_back(std::make_shared<LocationContent>(
                CAMERA_LOCATION_ID, CAMERA_LOCATION_NAME, CAMERA_LOCATION_NAME, "CameraStance",
                static_cast<int>(LocationDescription::SceneLocation), contentData->CameraMeta->Position,
                contentData->CameraMeta->Rotation, std::nullopt, std::string(), std::string(), engine::Vector2{}, false));
        } else {
            CrashHelp::Report("Scene", "Scene " + contentData->ID + " has no CameraData: no establishing location");
        }
        for (const auto& location : *contentData->Locations) {
            if (!location) continue;
            // The first location with an id wins and later ones are reported and dropped.
            // GetLocationByID returns null for an empty id, so locations without an id are never
            // treated as duplicates of each other.
            if (GetLocationByID(location->ID)) {
                CrashHelp::Report("Scene", "Duplicate location name: " + location->ID, nullptr);
                continue;
            }
            // The pointer is shared with the content record, not copied, so a change made through
            // this list also shows in the record.
            availableLocations.push_back(location);
        }
    } catch (const std::exception& e) {
        CrashHelp::Report("Scene", e.what(), &e);
    }
}

// Each effect is initialised before it is listed, so callers only receive effects whose Initialize
// returned. If one throws, the exception is reported here and the effects already found on this
// object are still returned.
std::vector<engine::Ref<IVFX>> SceneInstance::GetComponentsOfType(engine::Object& object) {
    std::vector<engine::Ref<IVFX>> found;
    try {
        for (engine::Component* component : object.GetComponents<engine::Component>()) {
            auto* effect = dynamic_cast<IVFX*>(component);
            if (!effect) continue;
            effect->Initialize();
            found.emplace_back(effect);
        }
    } catch (const std::exception& e) {
        CrashHelp::Report("Scene", e.what(), &e);
    }
    return found;
}

// Looks for "Effects" among the root's direct children only, by exact name, and takes the first.
// Unlike GatherLocations, a failure that reaches this level empties the list.
void SceneInstance::GatherEffects() {
    vfxScripts.clear();
    try {
        engine::Object* root = Instance.Get();
        engine::Transform* effects = nullptr;
        if (root) {
            for (engine::Transform* child : root->GetTransform().Children()) {
                if (child->GetObject().Name() == "Effects") {
                    effects = child;
                    break;
                }
            }
        }
        if (!effects) {
            CrashHelp::Report("Scene", "The scene has no Effects object");
            return;
        }
        std::vector<engine::Transform*> listed;
        // The listing starts with the children, so an effect component on the "Effects" object
        // itself is not picked up.
        GetChildrenRecursive(*effects, listed);
        for (engine::Transform* object : listed) {
            for (engine::Ref<IVFX>& effect : GetComponentsOfType(object->GetObject())) vfxScripts.push_back(effect);
        }
    } catch (const std::exception& e) {
        CrashHelp::Report("Scene", e.what(), &e);
        vfxScripts.clear();
    }
}

// Looks the component up afresh through Instance. Destroy clears Instance, so afterwards this
// gives null and the effect methods start no routines.
SceneMeta* SceneInstance::RoutineOwner() const {
    engine::Object* root = Instance.Get();
    return root ? root->GetComponent<SceneMeta>() : nullptr;
}

void SceneInstance::PlayAllEffects(std::int32_t timeMS) {
    SceneMeta* owner = RoutineOwner();
    if (!owner || !owner->IsActiveAndEnabled()) return;
    for (const engine::Ref<IVFX>& ref : vfxScripts) {
        IVFX* effect = ref.Get();
        // The IsPlaying test leaves alone anything already under way, so a repeated call does not
        // start it a second time.
        if (effect && !effect->IsPlaying()) owner->StartRoutine(effect->StartPlaying(timeMS));
    }
    for (const engine::Ref<IAnimatedExtra>& ref : animatedExtras) {
        IAnimatedExtra* extra = ref.Get();
        if (extra && !extra->IsPlaying()) owner->StartRoutine(extra->StartPlaying(timeMS));
    }
}

// Unlike PlayAllEffects, this also requires the root's own active flag, and it does not look at
// IsPlaying: effects in mid-play are reset as well.
void SceneInstance::ResetAllEffects(std::int32_t timeMS) {
    engine::Object* root = Instance.Get();
    SceneMeta* owner = RoutineOwner();
    if (!root || !root->ActiveSelf() || !owner || !owner->IsActiveAndEnabled()) return;
    for (const engine::Ref<IVFX>& ref : vfxScripts) {
        if (IVFX* effect = ref.Get()) owner->StartRoutine(effect->ResetEffect(timeMS));
    }
    for (const engine::Ref<IAnimatedExtra>& ref : animatedExtras) {
        if (IAnimatedExtra* extra = ref.Get()) owner->StartRoutine(extra->ResetEffect(timeMS));
    }
}

void SceneInstance::StopAllEffects() {
    SceneMeta* owner = RoutineOwner();
    for (const engine::Ref<IVFX>& ref : vfxScripts) {
        IVFX* effect = ref.Get();
        if (!effect) continue;
        // The flag is cleared even when no routine can be started. Otherwise PlayAllEffects would
        // take the effect for one still playing and skip it when the scene is shown again.
        effect->SetIsPlaying(false);
        // A scene that is not shown runs no routine: there is nothing playing to stop.
        if (owner && owner->IsActiveAndEnabled()) owner->StartRoutine(effect->StopPlaying());
    }
}

void SceneInstance::StopAllExtras() {
    SceneMeta* owner = RoutineOwner();
    for (const engine::Ref<IAnimatedExtra>& ref : animatedExtras) {
        IAnimatedExtra* extra = ref.Get();
        if (!extra) continue;
        extra->SetIsPlaying(false);
        if (owner && owner->IsActiveAndEnabled()) owner->StartRoutine(extra->StopPlaying());
    }
}

// Reaches only the entries of animatedExtras, so it does nothing until EnableExtras has filled
// that list.
void SceneInstance::TriggerExtraLookAt(engine::Transform* target, const engine::Vector3& targetCenterOfMass,
                                       std::int32_t durationMS) {
    for (const engine::Ref<IAnimatedExtra>& ref : animatedExtras) {
        if (IAnimatedExtra* extra = ref.Get()) extra->TriggerLookat(target, targetCenterOfMass, durationMS);
    }
}

// The base call changes the tree first, then each surface is set from userTextureEnabled, whatever
// `active` is. With the order reversed, showing the tree could bring back surfaces that have no
// picture.
void SceneInstance::SetActive(bool active) {
    ContentInstance::SetActive(active);
    for (const engine::Ref<UserTexture>& ref : userTextures) {
        if (UserTexture* surface = ref.Get()) surface->SetActive(userTextureEnabled);
    }
}

void SceneInstance::Destroy() {
    // Handles read null from here on, whatever the database does with the memory afterwards.
    *alive_ = nullptr;
    // The source is shut down before the object that holds it is destroyed.
    if (audioSource) audioSource->Destroy();
    audioSource.reset();
    if (engine::Object* holder = audioSourceObject.Get()) holder->GetScene().Destroy(holder);
    audioSourceObject = nullptr;
    userTextures.clear();
    vfxScripts.clear();
    animatedExtras.clear();
    ContentInstance::Destroy();
    MetaData = nullptr;
    Instance = nullptr;
    // UnloadExtras does nothing until this flag is set, so it must be raised before the call
    // below.
    unloadExtras = true;
    // The database frees the instance right after this, so the extras go back now.
    UnloadExtras();
}

// Hands the picture to the surfaces and raises the flag that SetActive applies to them on its next
// call.
void SceneInstance::SetUserTexture(engine::Texture* texture) {
    for (const engine::Ref<UserTexture>& ref : userTextures) {
        if (UserTexture* surface = ref.Get()) surface->SetUserTexture(texture);
    }
    userTextureEnabled = true;
}

void SceneInstance::DisableUserTextures() {
    for (const engine::Ref<UserTexture>& ref : userTextures) {
        if (UserTexture* surface = ref.Get()) surface->SetActive(false);
    }
    userTextureEnabled = false;
}

void SceneInstance::SetLocationWeights(const ExtraCharacterDatabase& extraDatabase) {
    for (const auto& location : availableLocations) location->SetLocationWeights(extraDatabase);
}

// Starts one request per extra location that gets a character; the results arrive through
// callbacks. If an earlier load has already delivered at least one extra, the call does nothing.
void SceneInstance::LoadExtras(IContentManager<ContentBase>& database, ManuscriptLoadState* loadState,
                               ExtraCharacterDatabase& extraDatabase, AnimatorInstance* animatorInstance,
                               Action addRequest, Action endRequest) {
    if (extras_ && !extras_->entries.empty()) return;
    // A fresh table replaces one that is still empty. Callbacks from the earlier requests then
    // find their table gone and hand their extras back instead of mixing them into this load.
    extras_ = std::make_shared<ExtraTable>();
    database_ = &database;
    std::vector<std::shared_ptr<LocationContent>> extraLocations;
    for (const auto& location : availableLocations) {
        if (location->LocationBehaviour == LocationDescription::Extra) extraLocations.push_back(location);
    }
    // Weights are set and the shared generator is seeded before the first pick. Seeding from the
    // scene id makes draws from that generator start at the same point on each load, so moving
    // other random calls between here and the loop would shift them.
    SetLocationWeights(extraDatabase);
    engine::Random::InitState(static_cast<std::uint32_t>(randomSeed));
    std::vector<std::string> used;
    std::shared_ptr<const engine::AnimatorController> controller =
        animatorInstance ? animatorInstance->AnimatorController : nullptr;
    for (const auto& location : extraLocations) {
        ActorContent* extra = extraDatabase.GetExtra(*location, used);
        // A location for which no extra is found is skipped before addRequest, so it needs no
        // matching endRequest.
        if (!extra) continue;
        if (addRequest) addRequest();
        const std::string id = extra->ID;
        // The callback holds the table weakly and does not capture `this`, so it can run after the
        // scene instance is freed. It does use the raw database pointer, which must outlive the
        // pending requests.
        std::weak_ptr<ExtraTable> table = extras_;
        IContentManager<ContentBase>* db = &database;
        const bool haveAnimator = animatorInstance != nullptr;
        database.InstantiateContent(loadState, id, [table, db, id, location, controller, haveAnimator,
                                                    endRequest](ContentInstance* instance) {
            if (instance) {
                auto entries = table.lock();
                if (!entries) {
                    // The scene is gone: hand the extra straight back.
                    db->UnloadContentInstance(id);
                } else {
                    if (!haveAnimator) engine::Log::Info("animatorInstance is null");
                    engine::Object* object = instance->Instance.Get();
                    if (object && !object->IsDestroyed() && controller) {
                        if (auto* animator = object->GetComponent<engine::Animator>()) animator->SetController(controller);
                    }
                    // A delivered extra stays hidden until EnableExtras has moved it to its
                    // location.
                    instance->SetActive(false);
                    entries->entries.push_back({location, id, instance});
                }
            }
            // Runs on every normal path through the callback, including a null instance and a
            // scene already gone, so the count raised by addRequest comes down again.
            if (endRequest) endRequest();
        });
    }
}

void SceneInstance::UnloadExtras() {
    if (!unloadExtras || !extras_) return;
    animatedExtras.clear();
    // Moving the table out leaves extras_ null, so a second call releases nothing twice. When the
    // local goes out of scope the callbacks' weak pointers expire, and late arrivals are handed
    // straight back.
    auto table = std::move(extras_);
    for (const Extra& extra : table->entries) {
        if (database_ && extra.instance) database_->UnloadContentInstance(extra.contentID);
    }
}

void SceneInstance::DisableExtras() {
    if (!extras_) return;
    for (const Extra& extra : extras_->entries) {
        if (extra.instance) extra.instance->SetActive(false);
    }
}

// Rebuilds the shown state from scratch: the animation list is cleared and the extras are hidden
// before any are placed. With a null database it returns before changing anything, even when
// extrasEnabled is false.
void SceneInstance::EnableExtras(ExtraCharacterDatabase* extraDatabase, bool extrasEnabled, bool extrasAttentive) {
    if (!extraDatabase) return;
    animatedExtras.clear();
    if (!extras_) return;
    DisableExtras();
    if (!extrasEnabled) return;
    // Four loaded extras give a step of 0.25 and idle offsets of 0, 0.25, 0.5 and 0.75. The empty
    // case is split off to avoid dividing by zero.
    const float step = extras_->entries.empty() ? 0.0f : 1.0f / static_cast<float>(extras_->entries.size());
    float offset = 0.0f;
    for (Extra& extra : extras_->entries) {
        // An entry whose object is gone is skipped without advancing the offset, so with one of
        // four missing the others get 0, 0.25 and 0.5.
        if (!extra.instance || !extra.instance->Instance || extra.instance->Instance->IsDestroyed()) continue;
        engine::Transform& t = extra.instance->Instance->GetTransform();
        t.SetPosition(extra.location->Position);
        t.SetEulerAngles(extra.location->Rotation);
        extra.instance->SetActive(true);
        extra.idleOffset = offset;
        for (engine::Component* component : extra.instance->Instance->GetComponents<engine::Component>()) {
            auto* animated = dynamic_cast<IAnimatedExtra*>(component);
            if (!animated) continue;
            animated->Initialize();
            animated->SetAnimation(extra.location->ExtraAnimationID, offset, extra.location->Stance, extrasAttentive);
            animatedExtras.emplace_back(animated);
            // One animation component per extra is enough; a second one on the same object would
            // be neither initialised nor listed.
            break;
        }
        offset += step;
    }
}

// Returns the id of the nearest location less than one unit away, or an empty string. Starting
// `best` at 1 sets that limit: a location at exactly 1.0 is rejected, one at 0.6 is kept, and
// another at 0.6 does not replace it because the comparison is strict.
std::string SceneInstance::GetLocationAtPosition(const engine::Vector3& position) const {
    const LocationContent* kept = nullptr;
    float best = 1.0f;
    for (const auto& location : availableLocations) {
        const float dx = location->Position.x - position.x;
        const float dy = location->Position.y - position.y;
        const float dz = location->Position.z - position.z;
        const float d = std::sqrt(dx * dx + dy * dy + dz * dz);
        if (d < best) {
            best = d;
            kept = location.get();
        }
    }
    return kept ? kept->ID : std::string();
}

// An unknown id and a location without an adjacency list both give nullopt, which differs from a
// list that is present but empty.
std::optional<std::vector<std::string>> SceneInstance::GetAdjacentLocations(const std::string& id) const {
    const LocationContent* location = GetLocationByID(id);
    if (!location || !location->Adjacents) return std::nullopt;
    return location->Adjacents;
}

// Matches the id exactly, case included, unlike SceneContent::GetLocation. The pointer is not
// owning: it stays valid only while the list or the record holds the location.
LocationContent* SceneInstance::GetLocationByID(const std::string& id) const {
    if (id.empty()) return nullptr;
    for (const auto& location : availableLocations) {
        if (location->ID == id) return location.get();
    }
    return nullptr;
}

// The index counts in availableLocations, not in the record's array. With camera data present,
// index 1 is the first location kept from the record; without it, that location has index 0.
LocationContent* SceneInstance::GetLocationByIndex(int index) const {
    if (index < 0 || static_cast<std::size_t>(index) >= availableLocations.size()) return nullptr;
    return availableLocations[static_cast<std::size_t>(index)].get();
}

// Appends descendants with each parent ahead of its own children, leaving out the starting
// transform. For children A (with B and C) and D, the order is A, B, C, D. The list is not cleared
// first.
void SceneInstance::GetChildrenRecursive(engine::Transform& transform, std::vector<engine::Transform*>& list) {
    for (engine::Transform* child : transform.Children()) {
        list.push_back(child);
        GetChildrenRecursive(*child, list);
    }
}

} // namespace qv
