/*
 * Hosts an avatar of the platform kit in the scene and turns it into an actor of the film. The
 * constructor creates the host object with its loader and events; the created event then starts
 * WaitForAvatar, which waits for the content, prunes the hierarchy and records undelivered parts.
 * ApplyQuorvaneSettings is a separate step that needs the live avatar: it adds the animation
 * components, rebuilds the rig, scales the host and measures the height. Scene objects are reached
 * through handles and looked up again at each use, because they can go away while the actor
 * remains.
 */
#include "characters/dovina/DovinaActor.h"

#include "animation/actors/FacialAnimation.h"
#include "animation/actors/InteractionsRigManager.h"
#include "animation/actors/LookAtAnimation.h"
#include "characters/dovina/DovinaAvatarMasking.h"
#include "characters/dovina/DovinaEvents.h"
#include "characters/dovina/DovinaPlatform.h"
#include "characters/dovina/DovinaResourceLoader.h"
#include "characters/dovina/DovinaShaderLoader.h"
#include "characters/dovina/IDovinaCharacterLoader.h"
#include "characters/dovina/IDovinaContext.h"
#include "characters/dovina/IDovinaMetadata.h"
#include "characters/shadow/DovinaContactShadow.h"
#include "engine/Animator.h"
#include "engine/Avatar.h"
#include "engine/Collider.h"
#include "engine/Log.h"
#include "engine/Mesh.h"
#include "engine/Object.h"
#include "engine/Renderer.h"
#include "engine/Scene.h"
#include "engine/Transform.h"

#include <algorithm>
#include <limits>

namespace qv {
namespace {

// A template without a string name gives an empty name, so the error and log texts that use it can
// still be built.
std::string TemplateName(const engine::Json& characterTemplate) {
    if (characterTemplate.is_object()) {
        auto it = characterTemplate.find("name");
        if (it != characterTemplate.end() && it->is_string()) return it->get<std::string>();
    }
    return {};
}

// Components added during a frame start with the next one; a component of the kit that is no
// engine component cannot be kept by handle, so its object is kept and it is looked up again.
IDovinaCharacterLoader* LoaderOn(engine::Object* object) {
    if (!object) return nullptr;
    for (engine::Component* c : object->GetComponents<engine::Component>()) {
        if (auto* loader = dynamic_cast<IDovinaCharacterLoader*>(c)) return loader;
    }
    return nullptr;
}

// The properties the template's description names with a value: what the platform must deliver.
std::vector<std::string> NamedParts(const engine::Json& characterTemplate) {
    std::vector<std::string> names;
    if (!characterTemplate.is_object()) return names;
    const auto definition = characterTemplate.find("definition");
    if (definition == characterTemplate.end() || !definition->is_object()) return names;
    const auto properties = definition->find("Properties");
    if (properties == definition->end() || !properties->is_array()) return names;
    for (const engine::Json& property : *properties) {
        if (!property.is_object()) continue;
        const auto name = property.find("name");
        const auto value = property.find("value");
        if (name == property.end() || !name->is_string() || value == property.end() || !value->is_string()) continue;
        // An empty value or "#" counts as no value. A property named "Hair" with value "#" is not
        // expected from the platform, so its absence is not reported as a missing part.
        if (value->get<std::string>().empty() || value->get<std::string>() == "#") continue;
        names.push_back(name->get<std::string>());
    }
    return names;
}

} // namespace

// On failure it returns null with the reason in error; on success error is left untouched. Both
// checks come before construction, so a failed call leaves no host object in the scene.
std::shared_ptr<IDovinaActor> DovinaActor::Create(const engine::Json& characterTemplate, std::string& error) {
    IDovinaPlatform* platform = DovinaPlatform::Get();
    if (!platform) {
        error = "The avatar platform is not installed: avatar character \"" + TemplateName(characterTemplate) +
                "\" cannot be loaded";
        return nullptr;
    }
    engine::Scene* scene = engine::Scene::Current();
    if (!scene) {
        error = "No scene to load avatar character \"" + TemplateName(characterTemplate) + "\" into";
        return nullptr;
    }
    return std::make_shared<DovinaActor>(characterTemplate, *platform, *scene);
}

DovinaActor::DovinaActor(const engine::Json& characterTemplateIn, IDovinaPlatform& platform, engine::Scene& scene)
    : characterTemplate(characterTemplateIn) {
    engine::Object* hostObject = scene.CreateObject(HOST_NAME);
    host = hostObject;
    // Stays null when the template has no definition object, and the loader is then added with
    // null metadata.
    std::shared_ptr<IDovinaMetadata> metadata;
    if (characterTemplate.is_object()) {
        auto definition = characterTemplate.find("definition");
        if (definition != characterTemplate.end() && definition->is_object()) metadata = platform.ParseMetadata(definition->dump());
    }
    loader_ = platform.AddCharacterLoader(*hostObject, std::move(metadata));
    loaderObject_ = hostObject;
    DovinaEvents* events = hostObject->AddComponent<DovinaEvents>();
    loadEvents = events;
    hostObject->AddComponent<DovinaResourceLoader>();
    DovinaActor* self = this;
    engine::Ref<DovinaEvents> eventsRef = events;
    // The callback can fire after the actor is gone, since the host carries it. It therefore holds
    // a weak pointer to alive_ and a handle to the events component, and tests both before it
    // touches self.
    events->CreatedEvent.Subscribe([self, alive = std::weak_ptr<bool>(alive_), eventsRef] {
        DovinaEvents* e = eventsRef.Get();
        if (!e || alive.expired()) return;
        if (IDovinaContext* context = self->Context()) context->SetDisableParticleSystems(true);
        // The routine belongs to the events component, so it runs with the host and not with this
        // actor.
        e->StartRoutine(self->WaitForAvatar());
    });
}

// Releasing alive_ with the other members is what ends the callback and the routine: their weak
// pointers expire. The host object is not destroyed here; that takes a call to Destroy().
DovinaActor::~DovinaActor() = default;

IDovinaContext* DovinaActor::Context() const {
    IDovinaCharacterLoader* loader = LoaderOn(loaderObject_.Get());
    return loader ? loader->Context() : nullptr;
}

engine::Object* DovinaActor::GetDovinaContextGO() const {
    DovinaEvents* events = loadEvents.Get();
    return events ? events->DovinaContextGO() : nullptr;
}

// The loader's own error wins over missing parts. An empty result means no error is known so far,
// so before loading has ended it does not yet mean success.
std::string DovinaActor::LoadError() const {
    const std::string name = "Avatar character \"" + TemplateName(characterTemplate) + "\" could not be loaded: ";
    if (IDovinaCharacterLoader* loader = LoaderOn(loaderObject_.Get()); loader && loader->LoadError()) return name + *loader->LoadError();
    if (!missingParts_.empty()) return name + "the avatar platform did not deliver " + missingParts_;
    return {};
}

void DovinaActor::LogForActor(const std::string& text) const {
    engine::Log::Info("(" + TemplateName(characterTemplate) + "): " + text);
}

engine::Routine DovinaActor::WaitForAvatar() {
    // Runs on the host's events component, which may outlast the actor: `this` only while alive.
    const std::weak_ptr<bool> alive = alive_;
    for (;;) {
        // Tested after every resume and before any member is used, because the actor may have been
        // destroyed during the wait.
        if (alive.expired()) co_return;
        IDovinaContext* context = Context();
        // A missing context ends the wait as well as finished content does; whether there is an
        // avatar is decided below.
        if (!context || !context->IsContentLoading()) break;
        co_await engine::NextFrame{};
    }
    co_await engine::EndOfFrame{};
    if (alive.expired()) co_return;
    engine::Object* avatar = GetDovinaContextGO();
    // Without an avatar the routine ends with initialized_ still unset.
    if (!avatar) co_return;
    std::vector<engine::Ref<engine::Object>> keep{avatar};
    const std::vector<engine::Transform*> children = avatar->GetTransform().Children();
    // Protects the avatar and at most its first two children from the pruning; with fewer children
    // the loop just stops earlier.
    for (std::size_t i = 0; i < children.size() && i < 2; ++i) keep.emplace_back(&children[i]->GetObject());
    engine::Routine prep = PrepForRigSetup(avatar, std::move(keep));
    co_await prep;
    if (alive.expired()) co_return;
    // The kit stands in for parts that did not come; an avatar without them is not the one described.
    if (IDovinaContext* context = Context()) {
        for (const std::string& part : NamedParts(characterTemplate)) {
            // Two undelivered parts "Hair" and "Shoes" end up as "Hair, Shoes", the form
            // LoadError() appends to its message.
            if (context->PartLoaded(part)) continue;
            missingParts_ += (missingParts_.empty() ? "" : ", ") + part;
        }
    }
    // Set last and also when parts are missing, so whoever sees it set can already get the
    // complete answer from LoadError().
    initialized_ = true;
}

// The parameters are taken by value because a coroutine keeps them across its suspension;
// references could dangle by then. Under each skinned renderer whose object is not protected, the
// children are destroyed while the renderer's own object stays.
engine::Routine DovinaActor::PrepForRigSetup(engine::Ref<engine::Object> toPurge, std::vector<engine::Ref<engine::Object>> protectedObjects) {
    if (engine::Object* root = toPurge.Get()) {
        for (engine::SkinnedMeshRenderer* renderer : root->GetComponentsInChildren<engine::SkinnedMeshRenderer>()) {
            engine::Object& owner = renderer->GetObject();
            const bool isProtected = std::any_of(protectedObjects.begin(), protectedObjects.end(),
                                                 [&](const engine::Ref<engine::Object>& p) { return p.Get() == &owner; });
            if (isProtected) continue;
            for (engine::Transform* child : owner.GetTransform().Children()) owner.GetScene().Destroy(&child->GetObject());
        }
    }
    // Lets a frame pass after the destroy requests before WaitForAvatar goes on.
    co_await engine::NextFrame{};
}

void DovinaActor::ApplyQuorvaneSettings() {
    // A second run would add the components again and multiply the host's scale once more.
    if (settingsApplied_) return;
    IDovinaContext* context = Context();
    engine::Object* avatar = GetDovinaContextGO();
    engine::Object* hostObject = host.Get();
    // Returns before the flag is set, so a call that came too early can be repeated once the
    // avatar is there.
    if (!context || !avatar || !hostObject) {
        LogForActor("no live avatar to make an actor of");
        return;
    }
    settingsApplied_ = true;
    if (auto* collider = avatar->GetComponent<engine::Collider>()) collider->SetEnabled(false);
    context->ClearModifiers();
    // Everything is marked dirty before ForceUpdate(), so that the update covers the whole avatar
    // after its modifiers were cleared.
    if (IDovinaMetadata* metadata = context->Metadata()) metadata->SetAllDirty();
    context->ForceUpdate();
    context->SetExpressionManualUpdate(true);

    FacialAnimation* face = avatar->AddComponent<FacialAnimation>();
    avatar->AddComponent<LookAtAnimation>();
    avatar->AddComponent<DovinaContactShadow>();
    const std::vector<engine::SkinnedMeshRenderer*> renderers = avatar->GetComponentsInChildren<engine::SkinnedMeshRenderer>(true);
    // The face is the renderer with the face shapes (the body's): a worn item may be found first.
    engine::SkinnedMeshRenderer* faceMesh = renderers.empty() ? nullptr : renderers.front();
    for (engine::SkinnedMeshRenderer* renderer : renderers) {
        // With no renderer that has blend shapes, the first one found stays the face mesh, or null
        // if there are none.
        if (renderer->SharedMesh() && renderer->SharedMesh()->BlendShapeCount() > 0) {
            faceMesh = renderer;
            break;
        }
    }
    face->SetTargetMesh(faceMesh, QCDCharacterType::Dovina);
    DovinaShaderLoader::ApplyFilmRendererSettings(renderers);
    context->EnsureAvatar();
    context->BeginDeformationSnapshot(true);
    // Runs between the begin and end of the deformation snapshot. Its early returns come back
    // here, so the snapshot is still ended when no animator is found.
    RebuildMaskedAvatar(*avatar);
    context->EndDeformationSnapshot();

    engine::Transform& hostTransform = hostObject->GetTransform();
    // Multiplies the present scale instead of replacing it. This comes before MeasureHeight, which
    // works in world space and would otherwise miss the host's scaling.
    hostTransform.SetLocalScale(hostTransform.LocalScale() * HOST_SCALE);
    avatar->AddComponent<InteractionsRigManager>()->Init();
    MeasureHeight(*avatar);
}

void DovinaActor::RebuildMaskedAvatar(engine::Object& avatar) {
    IDovinaPlatform* kit = DovinaPlatform::Get();
    auto* animator = avatar.GetComponent<engine::Animator>();
    if (!animator) animator = avatar.GetComponentInChildren<engine::Animator>(true);
    if (!kit || !animator) {
        LogForActor(kit ? "no animator to rebuild the avatar of" : "no avatar platform to rebuild the avatar with");
        return;
    }
    const engine::Avatar* current = animator->GetAvatar();
    // An animator without an avatar starts from an empty description. The masking comes first, and
    // the T-pose is then generated from the masked result.
    engine::HumanDescription description = current ? current->Description() : engine::HumanDescription{};
    description = DovinaAvatarMasking::GetMaskedHumanDescription(maskedHumanBones, description, *kit);
    description = DovinaAvatarMasking::GenerateTPoseFromRig(*animator, description, *kit);
    animator->SetAvatar(DovinaAvatarMasking::BuildAvatar(description));
    // The film's clips name the built-in characters' bones: they reach the avatar through that rig.
    animator->SetSourceAvatar(engine::Avatar::Load("Avatars/QuorvaneHumanoid"));
}

void DovinaActor::MeasureHeight(engine::Object& avatar) {
    // Over all the avatar's skinned parts: the first one found may be an item (hair) and not the body.
    float worldTop = std::numeric_limits<float>::lowest();
    float worldBottom = std::numeric_limits<float>::max();
    for (auto* renderer : avatar.GetComponentsInChildren<engine::SkinnedMeshRenderer>(true)) {
        engine::Mesh baked;
        renderer->BakeMesh(baked);
        const engine::Transform& t = renderer->GetTransform();
        for (const engine::Vector3& v : baked.Vertices()) {
            // Baked vertices carry the current pose in the renderer's space, so they are moved to
            // world space before parts are compared.
            const float y = t.TransformPoint(v).y;
            worldTop = std::max(worldTop, y);
            worldBottom = std::min(worldBottom, y);
        }
    }
    if (worldTop < worldBottom) return;
    heightScalar_ = (worldTop - worldBottom) / DEFAULT_CHARACTER_HEIGHT;
    // A top of 1.9 and a bottom of 0.1 give a height of 1.8 and a foot height of 0.1. With a
    // bottom of -0.1 the height is 2.0, while the foot height is held at 0.
    footHeight_ = std::max(worldBottom, 0.0f);
}

void DovinaActor::Destroy() {
    if (engine::Object* hostObject = host.Get()) hostObject->GetScene().Destroy(hostObject);
    // With the handle cleared, a second call does nothing.
    host = nullptr;
}

} // namespace qv
