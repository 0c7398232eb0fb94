// A baked character assembled from a character data file made in the test on a skeleton of the
// test's own: skinned head and body, static parts on their bones, atlases and light ramp, the
// contact shadow, and its destruction.
#include "characters/baked/BakedCharacterError.h"
#include "characters/baked/BakedCharacterObject.h"
#include "characters/baked/BonePlacementMeta.h"
#include "characters/baked/CustomCharacterMeta.h"
#include "characters/baked/IBakedSkeletonSource.h"
#include "characters/shadow/QuorvaneContactShadow.h"
#include "engine/Animator.h"
#include "characters/data/ConversionHelp.h"
#include "characters/mesh/MeshBakingUtilities.h"
#include "engine/FrameStepper.h"
#include "engine/Loop.h"
#include "engine/Matrix4x4.h"
#include "engine/Object.h"
#include "engine/Scene.h"
#include "engine/Shader.h"

#include <gtest/gtest.h>

#include <cmath>

namespace qv {
namespace {

using Bytes = QCDFileFormat::Bytes;
using Element = QCDFileFormat::DataElement;
using Block = QCDFileFormat::DataBlock;
using engine::Vector3;

// A triangle skinned to the given bones, which stand one unit apart upwards.
Bytes SkinnedTriangle(std::size_t bones) {
    engine::Mesh mesh;
    mesh.SetVertices({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}});
    mesh.SetNormals({{0, 0, 1}, {0, 0, 1}, {0, 0, 1}});
    mesh.SetTangents({{1, 0, 0, 1}, {1, 0, 0, 1}, {1, 0, 0, 1}});
    mesh.SetUv({{0, 0}, {1, 0}, {0, 1}});
    mesh.SetTriangles({0, 1, 2});
    std::vector<engine::Matrix4x4> bindposes;
    for (std::size_t i = 0; i < bones; ++i) {
        // A bind pose is the inverse of the bone's rest transform: bone 2 stands at y = 2, so its
        // bind pose moves points down by 2.
        bindposes.push_back(engine::Matrix4x4::Translate({0, static_cast<float>(i), 0}).Inverse());
    }
    mesh.SetBindposes(bindposes);
    engine::BoneWeight w;
    // Only the first weight is set, so each vertex hangs wholly on the first bone the chunk names.
    // The unknown bone case in the last test relies on this.
    w.weight0 = 1.0f;
    mesh.SetBoneWeights({w, w, w});
    return MeshBakingUtilities::WriteMesh(&mesh, true, true);
}

// Has no bones, bind poses or weights, as a static part reads its mesh with the skinned flag off.
Bytes StaticTriangle() {
    engine::Mesh mesh;
    mesh.SetVertices({{0, 0, 0}, {0.1f, 0, 0}, {0, 0.1f, 0}});
    mesh.SetNormals({{0, 0, 1}, {0, 0, 1}, {0, 0, 1}});
    mesh.SetTangents({{1, 0, 0, 1}, {1, 0, 0, 1}, {1, 0, 0, 1}});
    mesh.SetUv({{0, 0}, {1, 0}, {0, 1}});
    mesh.SetTriangles({0, 1, 2});
    return MeshBakingUtilities::WriteMesh(&mesh, true, false);
}

// Wraps a mesh in an element whose sub-element holds the bone's name, which is where
// BakedStaticComponent looks for it.
std::shared_ptr<Element> OnBone(QCDdataType type, Bytes mesh, const std::string& bone) {
    auto e = std::make_shared<Element>(type, std::move(mesh));
    e->AddSubElement(std::make_shared<Element>(QCDdataType::AtPo, bone));
    return e;
}

// Makes the file that the tests start from; the failure cases then give one part a different
// block. The hair vertex goes into both the body's bone list and the attach point, so that both
// name the same joint. The default 7 lies outside the head's vertices 0 to 2, while 1 is one of
// them.
std::shared_ptr<QCDFileFormat> BakedFile(bool withHead = true, std::uint8_t hairVertex = 7) {
    auto f = std::make_shared<QCDFileFormat>();
    // Three bones here match the three names on the next line; the body would be refused if the
    // counts differed.
    auto body = std::make_shared<Block>(std::make_shared<Element>(QCDdataType::CGeo, SkinnedTriangle(3)));
    body->AddElement(std::make_shared<Element>(QCDdataType::SBns, "Mid_Root_Jnt_00,Mid_Spine_Jnt_00,AttachPoint_Jnt_" + std::to_string(hairVertex)));
    f->AddItem(QCDdataParts::CombinedGeo, body);
    if (withHead) {
        // The placements come first in the block and the mesh after them, so the head has to find
        // its elements by type and not by position.
        auto head = std::make_shared<Block>(std::make_shared<Element>(QCDdataType::HBPM,
            std::string(R"([{"Bones":["Mid_Head_Jnt_00"],"LocalPosition":{"x":0,"y":0.1,"z":0,"w":1}}])")));
        head->AddElement(std::make_shared<Element>(QCDdataType::Head, SkinnedTriangle(2)));
        head->AddElement(std::make_shared<Element>(QCDdataType::SBns, std::string("Mid_Spine_Jnt_00,Mid_Head_Jnt_00")));
        f->AddItem(QCDdataParts::Head, head);
    }
    const std::string eyeBone = withHead ? "Mid_Head_Jnt_00" : "Mid_Spine_Jnt_00";
    auto eyes = std::make_shared<Block>(OnBone(QCDdataType::LEye, StaticTriangle(), eyeBone));
    eyes->AddElement(OnBone(QCDdataType::REye, StaticTriangle(), eyeBone));
    f->AddItem(QCDdataParts::Eyes, eyes);
    auto accessories = std::make_shared<Block>(OnBone(QCDdataType::Accr, StaticTriangle(), "Mid_Spine_Jnt_00"));
    accessories->AddElement(OnBone(QCDdataType::Accr, StaticTriangle(), "Mid_Head_Jnt_00"));  // only the first shows
    f->AddItem(QCDdataParts::Accessories, accessories);
    auto gums = std::make_shared<Block>(std::make_shared<Element>(QCDdataType::Tnge, StaticTriangle()));  // no bone: skipped
    auto emptyBone = std::make_shared<Element>(QCDdataType::UTth, StaticTriangle());
    // This sub-element exists but holds no bytes, so it meets the check for empty data, while the
    // tongue above meets the one for a missing sub-element.
    emptyBone->AddSubElement(std::make_shared<Element>(Bytes{}, std::array<std::uint8_t, 4>{'A', 't', 'P', 'o'}));
    gums->AddElement(emptyBone);  // an attach bone without data: skipped
    f->AddItem(QCDdataParts::Gums, gums);
    auto point = std::make_shared<Element>(QCDdataType::VxID, Bytes{hairVertex, 0, 0, 0});
    Bytes position;
    for (std::int32_t v : {20000, -40000, 10000}) {
        // The cast keeps the bits of a negative number: -40000 travels as 4294927296. It reads
        // back as y = -2 in the assertions, which makes 20000 steps one unit.
        const auto b = ConversionHelp::UINT32ChunkLength(static_cast<std::uint32_t>(v));
        position.insert(position.end(), b.begin(), b.end());
    }
    point->AddSubElement(std::make_shared<Element>(QCDdataType::Vec3, position));
    f->AddItem(QCDdataParts::FacialHair, std::make_shared<Block>(point));
    engine::Texture2D atlas(4, 4, engine::TextureFormat::RGBA32, false);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) atlas.SetPixel(x, y, {1, 0, 0, 1});
    // Stored as an encoded PNG, so the character has to decode it; the width of 4 is checked on
    // the result.
    f->AddItem(QCDdataParts::DiffuseAtlas, std::make_shared<Block>(std::make_shared<Element>(QCDdataType::DAtl, atlas.EncodeToPNG())));
    return f;
}

// The gender goes into the skeleton id, and all three values are expected back in the identity
// tag.
std::shared_ptr<ExtendedJObject> Template() {
    return std::make_shared<ExtendedJObject>(engine::Json{{"id", "c-1"}, {"name", "Zoe"}, {"gender", "female"}});
}

// Transform > Mid_Root_Jnt_00 > Mid_Spine_Jnt_00 (1 up) > Mid_Head_Jnt_00 (1 up), with an animator.
class FakeSkeletonSource : public IBakedSkeletonSource {
public:
    // Compared at the end of the failure test, where a build that throws must still give its
    // skeleton back.
    int made = 0;
    int released = 0;
    // Joint orientations: each bone's local rotation at rest.
    std::vector<engine::Quaternion> orientations;
    std::optional<Skeleton> CreateSkeleton(engine::Scene& scene, const std::string& id) override {
        // Refused before the copy is counted, as nothing was made that could be released.
        if (id == "missing") return std::nullopt;
        ++made;
        Skeleton s;
        s.object = scene.CreateObject(id);
        // Starts disabled, so an enabled animator after the build shows that the character turned
        // it on.
        s.object->AddComponent<engine::Animator>()->SetEnabled(false);
        engine::Transform* parent = &scene.CreateObject("Transform", &s.object->GetTransform())->GetTransform();
        // The root bone stands at 0 and each following bone 1 above its parent, so the world
        // heights are 0, 1 and 2.
        float up = 0.0f;
        std::size_t index = 0;
        for (const char* name : {"Mid_Root_Jnt_00", "Mid_Spine_Jnt_00", "Mid_Head_Jnt_00"}) {
            engine::Object* bone = scene.CreateObject(name, parent);
            bone->GetTransform().SetLocalPosition({0, up, 0});
            // The list may be shorter than the chain; bones past its end keep their default
            // rotation, and an empty list turns none.
            if (index < orientations.size()) bone->GetTransform().SetLocalRotation(orientations[index]);
            ++index;
            s.bones.emplace_back(name, &bone->GetTransform());
            parent = &bone->GetTransform();
            up = 1.0f;
        }
        // The callback holds a bare this, so the source has to outlive the characters. The
        // fixture's member does, as the characters are locals of the test bodies.
        s.release = [this] { ++released; };
        return s;
    }
};

// Gives each test a fresh source with counters at zero. The installed source is static state of
// BakedCharacterObject, so it is taken out again afterwards and does not carry over into the next
// test.
class BakedCharacter : public ::testing::Test {
protected:
    void SetUp() override { BakedCharacterObject::SetSkeletonSource(source); }
    void TearDown() override { BakedCharacterObject::SetSkeletonSource(nullptr); }
    std::shared_ptr<FakeSkeletonSource> source = std::make_shared<FakeSkeletonSource>();
};

// Searches depth first through the whole subtree, the root included, and returns the first match
// or null.
engine::Object* Find(engine::Object* root, const std::string& name) {
    if (!root) return nullptr;
    if (root->Name() == name) return root;
    for (engine::Transform* c : root->GetTransform().Children()) {
        if (engine::Object* found = Find(&c->GetObject(), name)) return found;
    }
    return nullptr;
}

// Looks at direct children only, so a hit also shows that the object sits at that level. The root
// must not be null.
engine::Object* Child(engine::Object* root, const std::string& name) {
    for (engine::Transform* c : root->GetTransform().Children()) {
        if (c->GetObject().Name() == name) return &c->GetObject();
    }
    return nullptr;
}

// Builds one character from the complete file and checks in turn its skeleton, skinned parts,
// material, static parts, identity tag and destruction.
TEST_F(BakedCharacter, AssemblesTheActorFromTheFile) {
    engine::Scene scene;
    auto file = BakedFile();
    engine::Object* decorated = nullptr;
    engine::SkinnedMeshRenderer* headRenderer = nullptr;
    EXPECT_EQ(BakedCharacterObject::SkeletonID(*Template()), "skeleton.female.avatar.default");
    // The callback runs within the constructor, so what it captured can be checked as soon as the
    // character exists.
    BakedCharacterObject c(scene, "skeleton.female.avatar.default", Template(), file,
                           [&](engine::Object& actor, engine::SkinnedMeshRenderer* head) {
                               decorated = &actor;
                               headRenderer = head;
                           });
    EXPECT_FALSE(c.IsBeingUpdated());
    EXPECT_FALSE(c.HoldsSerializedData());
    // The test still shares the file, so it can see that the blocks themselves were emptied, which
    // dropping the character's pointer alone would not do.
    EXPECT_TRUE(file->GetItem(QCDdataParts::CombinedGeo).GetDataBlock()->Elements.empty()) << "chunks dropped";
    engine::Object* root = c.avatarGO();
    ASSERT_TRUE(root);
    EXPECT_EQ(root->Name(), "skeleton.female.avatar.default");
    EXPECT_EQ(decorated, root);

    // The skeleton's own bones, where the skeleton has them, and no others.
    EXPECT_EQ(source->made, 1);
    engine::Object* head = Find(root, "Mid_Head_Jnt_00");
    ASSERT_TRUE(head);
    EXPECT_EQ(head->GetTransform().Parent()->GetObject().Name(), "Mid_Spine_Jnt_00");
    EXPECT_FLOAT_EQ(head->GetTransform().Position().y, 2.0f);
    // Vertex 7 is not on the head: the joint stays at its attach point.
    EXPECT_FLOAT_EQ(Find(root, "AttachPoint_Jnt_7")->GetTransform().Position().y, -2.0f);
    ASSERT_TRUE(root->GetComponent<engine::Animator>());
    EXPECT_TRUE(root->GetComponent<engine::Animator>()->Enabled()) << "the skeleton's animator is on";
    EXPECT_TRUE(root->GetComponent<QuorvaneContactShadow>()) << "the actor stands on its contact shadow";

    engine::Object* geo = Child(root, "Geo");
    ASSERT_TRUE(geo);
    auto* body = Child(geo, "Top")->GetComponent<engine::SkinnedMeshRenderer>();
    ASSERT_TRUE(body);
    EXPECT_EQ(body->BoneCount(), 3u);
    // The bones follow the order of the names in the file: root, spine, attach joint.
    EXPECT_EQ(body->Bones()[1], &Find(root, "Mid_Spine_Jnt_00")->GetTransform());
    EXPECT_EQ(body->Quality(), engine::SkinQuality::Bone2);
    EXPECT_EQ(body->ShadowCasting(), engine::ShadowCastingMode::Off);
    EXPECT_EQ(body->ProbeAnchor(), &Find(root, "Mid_Spine_Jnt_00")->GetTransform());
    ASSERT_TRUE(headRenderer);
    EXPECT_EQ(headRenderer, Child(geo, "Head")->GetComponent<engine::SkinnedMeshRenderer>());
    EXPECT_EQ(Child(geo, "Head")->GetComponents<BonePlacementMeta>().size(), 1u);

    // One material over the atlases; no normal atlas in the file leaves "_Bump" empty.
    engine::Material* material = body->SharedMaterial();
    ASSERT_EQ(material, c.CharacterMaterial());
    EXPECT_EQ(material->GetTexture("_MainTex"), c.DiffuseAtlas());
    EXPECT_EQ(c.DiffuseAtlas()->Width(), 4);
    EXPECT_FALSE(c.DiffuseAtlas()->IsReadable());
    EXPECT_EQ(material->GetTexture("_Bump"), nullptr);
    ASSERT_TRUE(c.LightrampTexture()) << "the shared light ramp";
    EXPECT_EQ(material->GetTexture("_LightRamp"), c.LightrampTexture());
    ASSERT_TRUE(material->GetShader());
    EXPECT_EQ(material->GetShader()->Name(), BakedCharacterObject::CharacterShaderName());

    // Both eyes, the first accessory only, no gums.
    std::vector<std::string> statics;
    for (const BakedStaticComponent& s : c.StaticParts()) {
        for (engine::Object* o : s.StaticObjects()) {
            // An entry joins the part and the parent bone, so the comparison below covers the
            // build order and the placement together.
            statics.push_back(std::string(CharacterPartName(s.Part())) + ":" + o->GetTransform().Parent()->GetObject().Name());
            EXPECT_TRUE(o->GetComponent<engine::MeshRenderer>()->Enabled());
        }
    }
    EXPECT_EQ(statics, (std::vector<std::string>{"Eyes:Mid_Head_Jnt_00", "Eyes:Mid_Head_Jnt_00", "Accessories:Mid_Spine_Jnt_00"}));
    ASSERT_TRUE(c.FacialHairPart());
    ASSERT_EQ(c.FacialHairPart()->Joints().size(), 1u);
    EXPECT_FLOAT_EQ(c.FacialHairPart()->Joints()[0].position.y, -2.0f);

    auto* meta = root->GetComponent<CustomCharacterMeta>();
    ASSERT_TRUE(meta);
    EXPECT_EQ(meta->ID, "c-1");
    EXPECT_EQ(meta->DisplayName, "Zoe");
    EXPECT_EQ(meta->Gender, "female");

    const std::size_t before = scene.ObjectCount();
    // Shows that the scene was well filled, so that the count of 0 at the end means something.
    EXPECT_GT(before, 10u);
    c.DestroyCharacter();
    // Called a second time on purpose: releasing the skeleton again would bring the count to 2.
    c.DestroyCharacter();
    EXPECT_FALSE(c.avatarGO());
    EXPECT_EQ(source->released, 1) << "the skeleton item is given back once";
    // The objects are counted after two frame ends, as destroyed ones may stay in the scene until
    // then.
    scene.EndFrame();
    scene.EndFrame();
    EXPECT_EQ(scene.ObjectCount(), 0u);
}

// Turns all three bones at rest and expects the static parts to stand unturned in the world.
// Undoing only a bone's local rotation would fail here, since the head bone also inherits the
// turns of the root and the spine.
TEST_F(BakedCharacter, StaticPartsKeepTheirOwnOrientationOnASkeletonWithJointOrientations) {
    source->orientations = {engine::Quaternion::Euler(0, 90, 0), engine::Quaternion::Euler(0, 0, 35), engine::Quaternion::Euler(-20, 10, 0)};
    engine::Scene scene;
    BakedCharacterObject c(scene, "skeleton.female.avatar.default", Template(), BakedFile(), {});
    int parts = 0;
    for (const BakedStaticComponent& s : c.StaticParts()) {
        for (engine::Object* o : s.StaticObjects()) {
            const engine::Quaternion world = o->GetTransform().Rotation();
            // A quaternion and its negative are the same rotation, so the sign of the dot product
            // is dropped; 1 then means no turn at all.
            EXPECT_NEAR(std::abs(engine::Quaternion::Dot(world, engine::Quaternion::Identity())), 1.0f, 1e-4f)
                << o->Name() << " on " << o->GetTransform().Parent()->GetObject().Name() << " turned with its bone";
            ++parts;
        }
    }
    // Two eyes and one accessory; without this count the loop would also pass on an empty list.
    EXPECT_EQ(parts, 3);
    c.DestroyCharacter();
}

// Moves the skeleton for six frames and checks that the joint stays on head vertex 1 and points
// along its normal. That vertex exists on the head, whereas vertex 7 in the first test leaves the
// joint at its stored position.
TEST_F(BakedCharacter, FacialHairJointsFollowTheHeadVertexTheyAreAttachedTo) {
    engine::Scene scene;
    BakedCharacterObject c(scene, "skeleton.female.avatar.default", Template(), BakedFile(true, 1), {});
    engine::Object* root = c.avatarGO();
    ASSERT_TRUE(root);
    engine::Object* joint = Find(root, "AttachPoint_Jnt_1");
    ASSERT_TRUE(joint);
    auto* head = Child(Child(root, "Geo"), "Head")->GetComponent<engine::SkinnedMeshRenderer>();
    auto* body = Child(Child(root, "Geo"), "Top")->GetComponent<engine::SkinnedMeshRenderer>();
    ASSERT_TRUE(head && body);
    EXPECT_EQ(body->Bones()[2], &joint->GetTransform()) << "the body is bound to the attach joint";
    engine::Transform* spine = &Find(root, "Mid_Spine_Jnt_00")->GetTransform();
    engine::Loop loop(scene);
    engine::FrameStepper stepper(loop);
    engine::Mesh pose;
    for (int frame = 0; frame < 6; ++frame) {
        // The head's vertices are weighted to the spine, the first bone its chunk names, so this
        // moves the head's surface. The steps add up to 0.6 in y and 42 degrees after six frames,
        // so a joint placed only once would fall behind.
        spine->SetLocalPosition(spine->LocalPosition() + Vector3(0, 0.1f, 0.05f));
        spine->SetLocalRotation(spine->LocalRotation() * engine::Quaternion::Euler(0, 0, 7));
        // The frame has to run before the comparison, as the joint catches up with the head within
        // it.
        stepper.Step(1);
        head->BakeMesh(pose);
        const engine::Matrix4x4 m = head->GetTransform().LocalToWorldMatrix();
        // The baked vertices are in the renderer's local space, while the joint's position is in
        // world space, so the vertex is converted first.
        const Vector3 onHead = m.MultiplyPoint3x4(pose.Vertices()[1]);
        EXPECT_LT((joint->GetTransform().Position() - onHead).Magnitude(), 1e-4f) << "frame " << frame;
        // Normalized, so that the comparison with the joint's forward direction measures the angle
        // and not the length.
        const Vector3 normal = m.MultiplyVector(pose.Normals()[1]).Normalized();
        EXPECT_LT((joint->GetTransform().Forward() - normal).Magnitude(), 1e-3f) << "frame " << frame;
    }
}

// A missing head still gives a working character, while the other cases must throw. The counts at
// the end then show that the failed builds cleaned up after themselves.
TEST_F(BakedCharacter, MissingAndBrokenParts) {
    engine::Scene scene;
    {
        // Stands in a scope of its own, so that the destructor has run before the scene's objects
        // are counted.
        BakedCharacterObject c(scene, "s", Template(), BakedFile(false));
        EXPECT_FALSE(c.HeadPart()) << "a chunk without its mesh leaves the part out";
        EXPECT_TRUE(c.BodyPart());
        // The attach points are read even when there is no head for their joints to follow.
        EXPECT_FALSE(c.FacialHairPart()->Joints().empty());
    }
    scene.EndFrame();
    scene.EndFrame();
    EXPECT_EQ(scene.ObjectCount(), 0u) << "the destructor destroys what the character made";

    auto noBones = BakedFile();
    // This body has a mesh but no bone names, so the part's constructor throws.
    noBones->AddItem(QCDdataParts::CombinedGeo, std::make_shared<Block>(std::make_shared<Element>(QCDdataType::CGeo, SkinnedTriangle(3))));
    EXPECT_THROW(BakedCharacterObject(scene, "s", Template(), noBones), BakedCharacterError);

    auto badMesh = BakedFile();
    // These six bytes do not make a mesh, so ReadMesh gives null and the constructor throws before
    // it looks at the bone name.
    auto broken = std::make_shared<Block>(std::make_shared<Element>(QCDdataType::CGeo, Bytes{1, 2, 3, 4, 5, 6}));
    broken->AddElement(std::make_shared<Element>(QCDdataType::SBns, std::string("a")));
    badMesh->AddItem(QCDdataParts::CombinedGeo, broken);
    EXPECT_THROW(BakedCharacterObject(scene, "s", Template(), badMesh), BakedCharacterError);

    auto lostBone = BakedFile();
    // The part's constructor accepts any bone name; the throw comes from Update, when the lookup
    // of "Nowhere" fails.
    lostBone->AddItem(QCDdataParts::Accessories, std::make_shared<Block>(OnBone(QCDdataType::Accr, StaticTriangle(), "Nowhere")));
    EXPECT_THROW(BakedCharacterObject(scene, "s", Template(), lostBone), BakedCharacterError);

    // A body weighted to a bone the skeleton lacks cannot be skinned.
    auto unknownBone = BakedFile();
    // Two names and two bind poses pass the constructor's checks. Update throws, because the
    // vertices are weighted to index 0, which is "Nowhere".
    auto body = std::make_shared<Block>(std::make_shared<Element>(QCDdataType::CGeo, SkinnedTriangle(2)));
    body->AddElement(std::make_shared<Element>(QCDdataType::SBns, std::string("Nowhere,Mid_Spine_Jnt_00")));
    unknownBone->AddItem(QCDdataParts::CombinedGeo, body);
    EXPECT_THROW(BakedCharacterObject(scene, "s", Template(), unknownBone), BakedCharacterError);

    EXPECT_THROW(BakedCharacterObject(scene, "missing", Template(), BakedFile()), BakedCharacterError) << "no skeleton item";
    // Comes last, as the cases above need a source. The fixture still holds the object, so its
    // counters can be read afterwards.
    BakedCharacterObject::SetSkeletonSource(nullptr);
    EXPECT_THROW(BakedCharacterObject(scene, "s", Template(), BakedFile()), BakedCharacterError) << "no skeleton source";
    EXPECT_EQ(source->made, source->released) << "every skeleton made is given back";
    scene.EndFrame();
    scene.EndFrame();
    EXPECT_EQ(scene.ObjectCount(), 0u) << "a failed build leaves nothing behind";
}

} // namespace
} // namespace qv
