/*
 * Builds a character in the scene from a baked data file and takes it down again. The constructor
 * runs the whole build: a skeleton from the installed source, then atlases and one shared
 * material, then the mesh parts, which are validated first and updated second. The parts
 * communicate through a shared context holding bones, material, body object and head renderer, so
 * their order matters. The file data and bone tables serve only the build and are dropped when it
 * ends. Teardown runs once, whether from a failed build or the destructor, and hands the drawing
 * resources to the scene.
 */
#include "characters/baked/BakedCharacterObject.h"

#include "characters/baked/BakedCharacterError.h"
#include "characters/baked/CustomCharacterMeta.h"
#include "characters/graphics/ShaderHelp.h"
#include "characters/shadow/QuorvaneContactShadow.h"
#include "engine/Animator.h"
#include "engine/Log.h"
#include "engine/Object.h"
#include "engine/Scene.h"

namespace qv {

namespace {

// One slot for the whole process, created on first use and empty until a source is set.
std::shared_ptr<IBakedSkeletonSource>& Source() {
    static std::shared_ptr<IBakedSkeletonSource> source;
    return source;
}

} // namespace

// A template whose gender is "female" gives "skeleton.female.avatar.default".
std::string BakedCharacterObject::SkeletonID(const ExtendedJObject& t) {
    return "skeleton." + t.Text("gender") + ".avatar.default";
}

// Affects only characters built afterwards, since each existing one holds on to the source it came
// from. Passing null uninstalls the source, and building then throws.
void BakedCharacterObject::SetSkeletonSource(std::shared_ptr<IBakedSkeletonSource> source) { Source() = std::move(source); }

bool BakedCharacterObject::HasSkeletonSource() { return Source() != nullptr; }

const std::string& BakedCharacterObject::CharacterShaderName() {
    static const std::string name =
        ShaderHelp::PartShaderName(ShaderHelp::manuscriptShaders(), CharacterParts::Top, ShaderHelp::kFilmDefault);
    return name;
}

// A null template becomes an empty one, so AddComponents can read it unchecked. The file data is
// cleared on success and on failure alike, so a caller sharing the pointer cannot count on its
// contents afterwards.
BakedCharacterObject::BakedCharacterObject(engine::Scene& scene, const std::string& skeletonId,
                                           std::shared_ptr<ExtendedJObject> characterTemplate,
                                           std::shared_ptr<QCDFileFormat> serializedData, ActorComponents addComponents)
    : template_(characterTemplate ? std::move(characterTemplate) : std::make_shared<ExtendedJObject>()),
      serializedData_(std::move(serializedData)), addComponents_(std::move(addComponents)) {
    try {
        CreateSkeleton(scene, skeletonId);
        SetupTextures();
        UpdateCharacterTemplate();
    } catch (...) {
        // The destructor does not run for an object whose constructor threw, so a half-built
        // avatar and its skeleton have to be given back here.
        DestroyCharacter();
        ReleaseSerializedData();
        throw;
    }
    ReleaseSerializedData();
}

BakedCharacterObject::~BakedCharacterObject() { DestroyCharacter(); }

void BakedCharacterObject::CreateSkeleton(engine::Scene& scene, const std::string& skeletonId) {
    // A copy: the skeleton's release may need its source after another source is installed.
    const std::shared_ptr<IBakedSkeletonSource> source = Source();
    if (!source) throw BakedCharacterError("no skeleton source is installed");
    std::optional<IBakedSkeletonSource::Skeleton> skeleton = source->CreateSkeleton(scene, skeletonId);
    if (!skeleton || !skeleton->object) {
        // A source may answer without an object yet still hand over a release; it is run here
        // because releaseSkeleton_ is not set yet.
        if (skeleton && skeleton->release) skeleton->release();
        throw BakedCharacterError("the skeleton item " + skeletonId + " cannot be had");
    }
    avatarGO_ = skeleton->object;
    releaseSkeleton_ = [source, release = std::move(skeleton->release)] {
        if (release) release();
    };
    skeletonBones_ = std::move(skeleton->bones);
}

// Returns null when the file, the element or its bytes are absent, or when the image does not
// decode. The build carries on without that atlas.
std::unique_ptr<engine::Texture2D> BakedCharacterObject::AtlasFrom(QCDdataParts part, QCDdataType type) const {
    if (!serializedData_) return nullptr;
    QCDFileFormat::ElementPtr element = serializedData_->GetItem(part).GetElement(type, 0);
    if (!element || element->Data.empty()) return nullptr;
    // The 1 x 1 size is a placeholder until LoadImage brings in the real picture.
    auto texture = std::make_unique<engine::Texture2D>(1, 1, engine::TextureFormat::RGB24, false);
    texture->SetAnisoLevel(1);
    texture->SetFilterMode(engine::FilterMode::Bilinear);
    if (!texture->LoadImage(element->Data, true)) return nullptr;
    return texture;
}

void BakedCharacterObject::SetupTextures() {
    diffuseAtlas_ = AtlasFrom(QCDdataParts::DiffuseAtlas, QCDdataType::DAtl);
    normalAtlas_ = AtlasFrom(QCDdataParts::NormalAtlas, QCDdataType::NAtl);
    lightrampTexture_ = ShaderHelp::GetTextureResource<engine::Texture2D>(TextureResources::LightRamp);
    if (!lightrampTexture_) engine::Log::Error("The light ramp texture is missing: baked characters are drawn without it");
    material_ = std::make_shared<engine::Material>(CharacterShaderName());
    // The material gets raw pointers: the atlases belong to this object and must outlive their use
    // in drawing, while the light ramp is a shared resource that teardown leaves alone.
    material_->SetTexture("_MainTex", diffuseAtlas_.get());
    material_->SetTexture("_Bump", normalAtlas_.get());
    material_->SetTexture("_LightRamp", lightrampTexture_);
}

void BakedCharacterObject::UpdateCharacterTemplate() {
    isBeingUpdated_ = true;
    context_ = BakedPartContext{};
    context_.avatar = avatarGO_.Get();
    context_.material = material_.get();
    context_.assets = &assets_;
    for (const auto& [name, bone] : skeletonBones_) {
        if (!bone) continue;
        context_.bones[name] = bone;
        // Recorded before any part is built or updated, while the skeleton still stands as its
        // source delivered it.
        context_.initialRotations[name] = bone->Rotation();
    }
    head_.reset();
    body_.reset();
    facialHair_.reset();
    statics_.clear();
    // AtlasFrom accepts missing data quietly, so this is where a null file ends the build.
    if (!serializedData_) throw BakedCharacterError("no character data to build from");
    QCDFileFormat& file = *serializedData_;
    // An invalid mesh part is left out; the actor then has no such part.
    BakedMeshComponent head(context_, CharacterParts::Head, QCDdataType::Head, file.GetItem(QCDdataParts::Head));
    if (head.Validate()) head_.emplace(std::move(head));
    BakedMeshComponent body(context_, CharacterParts::Top, QCDdataType::CGeo, file.GetItem(QCDdataParts::CombinedGeo));
    if (body.Validate()) body_.emplace(std::move(body));
    // Set before the facial hair and static parts are constructed with the context; it stays unset
    // when the body was invalid.
    if (body_) context_.body = body_->ComponentObject();
    BakedFacialHairComponent hair(context_, CharacterParts::Facialhair, file.GetItem(QCDdataParts::FacialHair));
    if (hair.Validate()) facialHair_.emplace(std::move(hair));
    for (auto [part, chunk] : {std::pair{CharacterParts::Gums, QCDdataParts::Gums},
                               std::pair{CharacterParts::Eyes, QCDdataParts::Eyes},
                               std::pair{CharacterParts::Accessories, QCDdataParts::Accessories}}) {
        BakedStaticComponent s(context_, part, file.GetItem(chunk));
        if (s.Validate()) statics_.push_back(std::move(s));
    }
    ItemsLoaded();
}

// Second phase, run once all valid parts exist. The head goes first so that its renderer is in the
// context when the body, facial hair and statics update.
void BakedCharacterObject::ItemsLoaded() {
    if (head_) head_->Update(context_);
    if (head_) context_.head = head_->Renderer();
    if (body_) body_->Update(context_);
    if (facialHair_) facialHair_->Update(context_);
    // The statics update in this order, not the one they were stored in; a part that failed
    // validation is simply not found.
    for (CharacterParts part : {CharacterParts::Eyes, CharacterParts::Accessories, CharacterParts::Gums}) {
        for (BakedStaticComponent& s : statics_) {
            if (s.Part() == part) s.Update(context_);
        }
    }
    AddComponents();
    isBeingUpdated_ = false;
    if (engine::Object* avatar = avatarGO_.Get()) {
        // The animator is enabled only once the parts and added components are in place.
        if (auto* animator = avatar->GetComponent<engine::Animator>()) animator->SetEnabled(true);
    }
    // The tables point into the hierarchy; they are not kept across frames.
    context_.bones.clear();
    context_.initialRotations.clear();
    skeletonBones_.clear();
    ReleaseSerializedData();
}

void BakedCharacterObject::AddComponents() {
    engine::Object* avatar = avatarGO_.Get();
    if (!avatar) return;
    // The caller's hook runs first and receives a null renderer when there is no head. If it adds
    // a contact shadow itself, the check below keeps a second one from being added.
    if (addComponents_) addComponents_(*avatar, head_ ? head_->Renderer() : nullptr);
    if (!avatar->GetComponent<QuorvaneContactShadow>()) avatar->AddComponent<QuorvaneContactShadow>();
    auto* meta = avatar->AddComponent<CustomCharacterMeta>();
    meta->Gender = template_->Text("gender");
    meta->DisplayName = template_->Text("name");
    meta->ID = template_->Text("id");
}

void BakedCharacterObject::ReleaseSerializedData() {
    // Clears the contents as well as dropping the pointer, so the bytes do not linger with another
    // holder. Repeated calls do nothing.
    if (serializedData_) serializedData_->ClearData();
    serializedData_.reset();
}

// The flag makes later calls return at once. If the avatar is already gone, the scene handover is
// skipped and the resources are freed directly below.
void BakedCharacterObject::DestroyCharacter() {
    if (destroyed_) return;
    destroyed_ = true;
    engine::Object* avatar = avatarGO_.Get();
    // Destroyed renderers may still point at the meshes, material and atlases until the frame
    // ends: the scene keeps them that long.
    if (avatar) {
        engine::Scene& scene = avatar->GetScene();
        scene.Destroy(avatar);
        for (std::shared_ptr<void>& asset : assets_) scene.ReleaseAtEndOfFrame(std::move(asset));
        if (material_) scene.ReleaseAtEndOfFrame(std::move(material_));
        if (diffuseAtlas_) scene.ReleaseAtEndOfFrame(std::move(diffuseAtlas_));
        if (normalAtlas_) scene.ReleaseAtEndOfFrame(std::move(normalAtlas_));
    }
    assets_.clear();
    material_.reset();
    diffuseAtlas_.reset();
    normalAtlas_.reset();
    avatarGO_.Reset();
    skeletonBones_.clear();
    // Runs after the avatar has been handed to the scene for destruction. The member is emptied
    // before the call, because a moved-from std::function has no guaranteed state.
    if (std::function<void()> release = std::move(releaseSkeleton_)) {
        releaseSkeleton_ = nullptr;
        release();
    }
    head_.reset();
    body_.reset();
    facialHair_.reset();
    statics_.clear();
    context_ = BakedPartContext{};
}

} // namespace qv
