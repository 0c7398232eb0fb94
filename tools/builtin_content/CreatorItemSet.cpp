/*
 * Builds, from code alone, the files of the character creator: its items with their meshes, icons
 * and colour tables, two avatar skeletons, the base templates, a list of names and two animation
 * entries. Items() describes the items as ItemDef records whose shapes are functions;
 * CreatorItemSet::Files() runs those functions, gives the skinned meshes their weights, bind poses
 * and tangents, and serialises the result. Bone indices tie the steps together: a weight's index,
 * the bind pose at that index and the bone name at that index must describe the same bone. The ids
 * of items and variations are shared with the templates, and the beard is tied to vertex numbers
 * of the male head's skull, so changing either affects more than one output.
 */
#include "tools/builtin_content/CreatorItemSet.h"

#include "engine/Json.h"
#include "engine/Matrix4x4.h"
#include "tools/builtin_content/HumanoidActor.h"
#include "tools/builtin_content/PartMesh.h"
#include "tools/qcf/QcfBytes.h"
#include "tools/qcf/QcfCreatorItemFiles.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>

namespace qv::tools {
namespace {

using engine::Color;
using engine::Quaternion;
using engine::Vector3;
using engine::Vector4;
using Json = engine::Json;

// One named variation. Gradients() uses both colours, while Textures() reads only the light one,
// for the icon, so texture entries may leave dark defaulted.
struct Tone {
    std::string id;
    Color light, dark;
};

// A badge for the icon: the colour as a round gradient, its identifier the item's own once compressed.
std::string BadgeSvg(const Color& colour, const std::string& shape) {
    // Two hex digits per byte channel make seven characters with the '#', which with the
    // terminator exactly fill the eight-byte buffer.
    auto hex = [](const Color& c) {
        const engine::Color32 c32(c);
        char text[8];
        std::snprintf(text, sizeof text, "#%02x%02x%02x", c32.r, c32.g, c32.b);
        return std::string(text);
    };
    // The gradient's id has to stay equal to the one in the url(...) of kRound and kSquare, or the
    // shape loses its fill.
    return "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"64\" height=\"64\" viewBox=\"0 0 64 64\"><defs><radialGradient id=\"SVGID_1_\">"
           "<stop offset=\"0\" stop-color=\"#ffffff\"/><stop offset=\"1\" stop-color=\"" + hex(colour) + "\"/></radialGradient></defs>" +
           shape + "</svg>";
}

// The round badge marks a variation (a tone or a texture), the square one an item itself.
const std::string kRound = "<circle cx=\"32\" cy=\"32\" r=\"28\" fill=\"url(#SVGID_1_)\"/>";
const std::string kSquare = "<rect x=\"8\" y=\"8\" width=\"48\" height=\"48\" rx=\"8\" fill=\"url(#SVGID_1_)\"/>";

std::vector<IconLayerSpec> Icon(const std::string& itemId, const Color& colour, const std::string& shape = kSquare) {
    return {CompressedIconLayer("main", BadgeSvg(colour, shape), itemId)};
}

// Makes one descriptor per tone, in the tones' order: a two-stop gradient from light at 0 to dark
// at 1, both opaque, with an icon made from the light colour.
std::vector<DescriptorSpec> Gradients(const std::string& itemId, const std::string& type, const std::vector<Tone>& tones) {
    std::vector<DescriptorSpec> out;
    for (const Tone& t : tones) {
        out.push_back({t.id, type, {CompressedIconLayer(t.id, BadgeSvg(t.light, kRound), itemId)},
                       {{Vector4(t.light.r, t.light.g, t.light.b, 1.0f), 0.0f}, {Vector4(t.dark.r, t.dark.g, t.dark.b, 1.0f), 1.0f}},
                       {}});
    }
    return out;
}

// Like Gradients(), but the descriptors have no gradient stops: only the id, the "texture" type
// and the icon are filled in.
std::vector<DescriptorSpec> Textures(const std::string& itemId, const std::vector<Tone>& looks) {
    std::vector<DescriptorSpec> out;
    for (const Tone& t : looks) out.push_back({t.id, "texture", {CompressedIconLayer(t.id, BadgeSvg(t.light, kRound), itemId)}, {}, {}});
    return out;
}

// Entry 1 (fair) doubles as the icon colour of the heads, and BaseTemplate() picks a tone by its
// id, so reordering or renaming entries reaches beyond this table.
const std::vector<Tone>& SkinTones() {
    static const std::vector<Tone> tones = {
        {"skin.gradient.pale", Color(0.98f, 0.88f, 0.82f), Color(0.86f, 0.72f, 0.66f)},
        {"skin.gradient.fair", Color(0.95f, 0.8f, 0.7f), Color(0.82f, 0.64f, 0.54f)},
        {"skin.gradient.olive", Color(0.8f, 0.66f, 0.5f), Color(0.64f, 0.5f, 0.36f)},
        {"skin.gradient.tanned", Color(0.76f, 0.56f, 0.4f), Color(0.6f, 0.42f, 0.28f)},
        {"skin.gradient.bronze", Color(0.6f, 0.42f, 0.28f), Color(0.46f, 0.3f, 0.2f)},
        {"skin.gradient.ebony", Color(0.36f, 0.24f, 0.17f), Color(0.24f, 0.15f, 0.1f)},
    };
    return tones;
}

// The tops index this table with sort % 3 and the bottoms with 0, so it needs at least three
// entries.
const std::vector<Tone>& FabricColours() {
    static const std::vector<Tone> tones = {
        {"colour.gradient.navy", Color(0.2f, 0.26f, 0.5f), Color(0.1f, 0.13f, 0.3f)},
        {"colour.gradient.red", Color(0.75f, 0.2f, 0.2f), Color(0.5f, 0.1f, 0.1f)},
        {"colour.gradient.white", Color(0.95f, 0.95f, 0.95f), Color(0.75f, 0.75f, 0.78f)},
    };
    return tones;
}

// Hair and beard icons take entries 0 (brown) and 1 (black) by position; the templates refer to
// the same entries by id.
const std::vector<Tone>& HairColours() {
    static const std::vector<Tone> tones = {
        {"hair.gradient.brown", Color(0.42f, 0.26f, 0.15f), Color(0.25f, 0.15f, 0.08f)},
        {"hair.gradient.black", Color(0.15f, 0.13f, 0.12f), Color(0.05f, 0.05f, 0.05f)},
        {"hair.gradient.blonde", Color(0.9f, 0.78f, 0.5f), Color(0.7f, 0.56f, 0.3f)},
    };
    return tones;
}

// A part mesh of simple solids, drawn in one colour (the creator tints it by its variation).
engine::Mesh PartOf(const std::string& name, const std::function<void(PartMesh&, const PartMesh::Look&)>& build,
                    const std::vector<engine::Matrix4x4>& bindposes = {}) {
    // The shape function decides geometry and weights; the bind poses are only handed on to Build,
    // so the caller must pass them in the order of the bone indices the shape uses. Without any,
    // the mesh is built for an unskinned item.
    PartMesh mesh;
    PartMesh::Look look{PartMesh::Plain(Color::White())};
    build(mesh, look);
    return mesh.Build(name, bindposes);
}

// Linear search that returns the first joint of that name, or -1 when there is none. BindposesOf()
// handles the -1; NearestBodyBone() uses the result unchecked.
int JointIndex(const std::string& name) {
    const auto& joints = HumanoidJoints();
    for (std::size_t i = 0; i < joints.size(); ++i) {
        if (joints[i].name == name) return static_cast<int>(i);
    }
    return -1;
}

// The bones a body item is skinned to; each vertex goes rigidly to the bone whose segment (to its
// first child) lies nearest.
const std::vector<std::string>& BodyBones() {
    // The position in this list is the bone index stored in the vertices, and Files() makes the
    // bone names and bind poses from the same list. Each name must exist in HumanoidJoints().
    static const std::vector<std::string> bones = {
        "Mid_Spine_Jnt_00", "Mid_Spine_Jnt_01", "Mid_Spine_Jnt_02", "Mid_Neck_Jnt_00", "Mid_Head_Jnt_00",
        "L_Shoulder_Jnt_00", "L_Elbow_Jnt_00", "R_Shoulder_Jnt_00", "R_Elbow_Jnt_00", "L_Hip_Jnt_00",
        "L_Knee_Jnt_00", "L_Ankle_Jnt_00", "R_Hip_Jnt_00", "R_Knee_Jnt_00", "R_Ankle_Jnt_00"};
    return bones;
}
// HeadWeight() writes indices 0 and 1 directly, so the order here is fixed: first the head, then
// the jaw.
const std::vector<std::string> kHeadBones = {"Mid_Head_Jnt_00", "Mid_Head_Jnt_03"};
// Height of the gap between the lips, midway between their centres at 1.6115 and 1.6005. It steers
// the painted mouth as well as the split between head and jaw weights.
constexpr float kMouthLine = 1.606f;
// The first rows of the head gradient's eyebrow and lip bands (the creator's texture parts fill them).
constexpr int kBrowRows = 59;
// AddFace() turns a first row into an alpha of (row + 15) / 256: the brows get 74 / 256, about
// 0.289, and the lips 138 / 256, about 0.539.
constexpr int kLipRows = 123;

// Projects p onto the line through a and b and clamps the result to the segment, so a point beyond
// either end is measured to that end. When a and b coincide, t stays 0, which avoids a division by
// zero and gives the plain distance to a.
float DistanceToSegment(const Vector3& p, const Vector3& a, const Vector3& b) {
    const Vector3 ab = b - a;
    // This is the squared length, which is what the projection below has to be divided by.
    const float length = ab.SqrMagnitude();
    const float t = length > 0.0f ? std::clamp(Vector3::Dot(p - a, ab) / length, 0.0f, 1.0f) : 0.0f;
    return (p - (a + ab * t)).Magnitude();
}

// Tries each body bone's segment and keeps the closest. The comparison is strict, so on a tie the
// bone listed earlier in BodyBones() wins.
engine::BoneWeight NearestBodyBone(const Vector3& p) {
    const auto& joints = HumanoidJoints();
    int best = 0;
    float bestDistance = std::numeric_limits<float>::max();
    for (std::size_t i = 0; i < BodyBones().size(); ++i) {
        const int joint = JointIndex(BodyBones()[i]);
        // A joint without children keeps its own position as the end, so it counts as a single
        // point.
        Vector3 end = joints[static_cast<std::size_t>(joint)].position;
        for (const HumanoidJoint& child : joints) {
            // Where a joint branches, the first child in table order sets the segment; the order
            // of HumanoidJoints() therefore influences the weights.
            if (child.parent == joint) {
                end = child.position;
                break;
            }
        }
        const float d = DistanceToSegment(p, joints[static_cast<std::size_t>(joint)].position, end);
        if (d < bestDistance) {
            bestDistance = d;
            best = static_cast<int>(i);
        }
    }
    // The index stored is the place in BodyBones(), not in the joint table; WeightTables() and the
    // bind poses count the same way.
    return {1, 0, 0, 0, best, 0, 0, 0};
}

// The face below the mouth line and in front follows the jaw (bone 1), the rest the head (bone 0).
engine::BoneWeight HeadWeight(const Vector3& p) {
    // Smoothstep from 0 at "from" to 1 at "to". "from" may be the larger value, as for the height
    // below, and then the result rises as x falls.
    auto smooth = [](float from, float to, float x) {
        const float t = std::clamp((x - from) / (to - from), 0.0f, 1.0f);
        return t * t * (3.0f - 2.0f * t);
    };
    // The two ramps are multiplied, so a vertex must be both low and in front to follow the jaw.
    // At y 1.605 and z 0.02 each ramp is halfway and gives 0.5, so the jaw gets 0.25 and the head
    // 0.75. Blending over this narrow band keeps the skin from tearing when the jaw moves.
    const float w = smooth(kMouthLine + 0.002f, kMouthLine - 0.004f, p.y) * smooth(-0.01f, 0.05f, p.z);
    if (w <= 0.0f) return {1, 0, 0, 0, 0, 0, 0, 0};
    return {1 - w, w, 0, 0, 0, 1, 0, 0};
}

// Gives one bind pose per bone in the order of the list, each the inverse of the joint's
// model-space transform, so that a vertex at rest ends up where it was modelled.
std::vector<engine::Matrix4x4> BindposesOf(const std::vector<std::string>& bones) {
    std::vector<engine::Matrix4x4> out;
    for (const std::string& bone : bones) {
        const int j = JointIndex(bone);
        if (j < 0) {
            // An unknown bone still takes up a slot; skipping it would shift the bind poses after
            // it against the weights' indices.
            out.push_back(engine::Matrix4x4::Identity());
            continue;
        }
        const HumanoidJoint& joint = HumanoidJoints()[static_cast<std::size_t>(j)];
        out.push_back(engine::Matrix4x4::TRS(joint.position, Quaternion::Euler(joint.euler), Vector3::One()).Inverse());
    }
    return out;
}

// Tangents across the surface, around the up axis; the attach joints of facial hair need them.
void AddTangents(engine::Mesh& mesh) {
    // Needs the normals to be present and produces one tangent for each of them. A normal of (0,
    // 0, 1) gives the tangent (1, 0, 0).
    std::vector<Vector4> tangents;
    for (const Vector3& n : mesh.Normals()) {
        Vector3 t = Vector3::Cross(Vector3::Up(), n);
        // For a normal pointing straight up or down the cross product vanishes and could not be
        // normalised, so a fixed sideways direction stands in.
        if (t.SqrMagnitude() < 1e-6f) t = Vector3::Right();
        t = t.Normalized();
        tangents.emplace_back(t.x, t.y, t.z, 1.0f);
    }
    mesh.SetTangents(std::move(tangents));
}

// Rewrites the mesh's bone indices as bone names, one entry per vertex. It reads the weights as
// they are at the time of the call, so they have to be final, and at() throws when an index lies
// beyond the list.
std::vector<WeightTable> WeightTables(const engine::Mesh& mesh, const std::vector<std::string>& bones) {
    std::vector<WeightTable> out;
    for (const engine::BoneWeight& w : mesh.BoneWeights()) {
        auto name = [&](int index, float weight) {
            // A slot with no weight repeats the vertex's first bone instead of naming whatever
            // index 0 happens to be. A rigid vertex on bone 4 thus names bone 4 four times, not
            // bone 4 once and bone 0 three times.
            const auto at = static_cast<std::size_t>(weight > 0.0f ? index : w.boneIndex0);
            return bones.at(at);
        };
        out.push_back({name(w.boneIndex0, w.weight0), name(w.boneIndex1, w.weight1), name(w.boneIndex2, w.weight2),
                       name(w.boneIndex3, w.weight3), w.weight0, w.weight1, w.weight2, w.weight3});
    }
    return out;
}

// The skull takes the top three quarters of the head's texture square, with the mouth between the
// lips painted on it; the face's features have cells of the bottom quarter: the bake flattens each
// part onto its own coordinates.
void AddSkull(PartMesh& m, const PartMesh::Look& look, float width) {
    // Only the copy is changed, so AddFace() can still divide up the caller's whole texture
    // square.
    PartMesh::Look skull = look;
    skull.uvOrigin = {look.uvOrigin.x, look.uvOrigin.y + 0.25f * look.uvSize.y};
    skull.uvSize = {look.uvSize.x, 0.75f * look.uvSize.y};
    skull.paint = [paint = look.paint, width](const Vector3& p, const Vector3& n) {
        // The z test keeps the dark strip on the front of the skull; it spans 0.005 above and
        // below the mouth line and widens with the head.
        if (p.z > 0.06f && std::abs(p.x) < 0.02f * width && std::abs(p.y - kMouthLine) < 0.005f) return Color(0.3f, 0.12f, 0.12f);
        return paint(p, n);
    };
    // The 30 by 36 subdivision also determines the vertex numbers that the beard's attach points
    // store, so changing it moves those points.
    m.AddEllipsoid({0, 1.655f, 0.005f}, {0.095f * width, 0.113f, 0.103f}, Quaternion::Identity(), 30, 36, skull, HeadWeight);
}

// Eyes looking ahead, brows, and the lips either side of the mouth line (the lower one on the jaw).
void AddFace(PartMesh& m, const PartMesh::Look& look, float width) {
    // Cuts the bottom quarter into four columns: 0 for the eyes, 1 for the brows, 2 for the lips.
    // In a look covering the unit square, cell 2 runs from 0.5 to 0.75 across and from 0 to 0.25
    // up. Both eyes share one cell, as do both brows and both lips.
    const auto cell = [&](int index, PartMesh::Painter paint) {
        PartMesh::Look l;
        l.paint = std::move(paint);
        l.uvOrigin = {look.uvOrigin.x + 0.25f * static_cast<float>(index) * look.uvSize.x, look.uvOrigin.y};
        l.uvSize = {0.25f * look.uvSize.x, 0.25f * look.uvSize.y};
        return l;
    };
    // The brows and lips take their colours from the head's gradient: the alpha of their white names
    // the rows the eyebrows and the lips fill (the middle of each band).
    const auto rows = [](int first) { return Color(1, 1, 1, (static_cast<float>(first) + 15.0f) / 256.0f); };
    // The width moves the eyes and brows apart but leaves their size alone; the sign of side also
    // mirrors the tilt of the brows.
    for (float side : {-1.0f, 1.0f}) {
        m.AddEllipsoid({0.037f * width * side, 1.675f, 0.0895f}, {0.0175f, 0.0175f, 0.0175f}, Quaternion::Euler(90, 0, 0), 12, 16,
                       cell(0, PartMesh::EyeBall(Color(0.32f, 0.2f, 0.12f))), HeadWeight);
        m.AddEllipsoid({0.037f * width * side, 1.703f, 0.095f}, {0.022f, 0.0045f, 0.008f}, Quaternion::Euler(0, 0, -8.0f * side),
                       6, 10, cell(1, PartMesh::Plain(rows(kBrowRows))), HeadWeight);
    }
    const PartMesh::Look lips = cell(2, PartMesh::Plain(rows(kLipRows)));
    // The centre of the upper lip lies above the ramp in HeadWeight() and stays wholly on the
    // head; that of the lower lip, at 1.6005, lies past its end and goes wholly to the jaw.
    m.AddEllipsoid({0, 1.6115f, 0.0965f}, {0.03f, 0.0065f, 0.011f}, Quaternion::Identity(), 8, 16, lips, HeadWeight);
    m.AddEllipsoid({0, 1.6005f, 0.0955f}, {0.028f, 0.0075f, 0.011f}, Quaternion::Identity(), 8, 16, lips, HeadWeight);
}

// The skull has to be added first: BeardAttachPoints() numbers vertices on a mesh holding nothing
// but the skull, and those numbers only fit the full head while the skull starts at vertex 0.
void AddHeadShape(PartMesh& m, const PartMesh::Look& look, float width) {
    AddSkull(m, look, width);
    AddFace(m, look, width);
}

// Must equal the width given to "model.male.head.square" in Items(); otherwise the attach points
// and the beard no longer fit that head.
constexpr float kMaleHeadWidth = 1.05f;

// The beard's attach points: vertices of the male head around the chin and jaw, every few.
std::vector<AttachPointSpec> BeardAttachPoints() {
    // The skull's vertices come first in the head's mesh.
    PartMesh head;
    // A throwaway skull, built with the same call as the real head so that vertex numbers and
    // positions agree.
    AddSkull(head, {PartMesh::Plain(Color::White())}, kMaleHeadWidth);
    std::vector<AttachPointSpec> points;
    const auto& positions = head.Positions();
    int seen = 0;
    for (std::size_t v = 0; v < positions.size(); ++v) {
        const Vector3& p = positions[v];
        // Keeps a band over the chin and jaw, with heights from 1.545 to 1.598, and leaves out the
        // sides and back of the head.
        if (p.y > 1.598f || p.y < 1.545f || p.z < 0.03f) continue;
        // Only vertices inside the band are counted, so this takes the first, fourth, seventh and
        // so on of them.
        if (seen++ % 3 != 0) continue;
        // The vertex number makes the joint name unique and ties it to the place on the head; the
        // position later becomes the joint's bind pose.
        points.push_back({"AttachPoint_Jnt_" + std::to_string(v), static_cast<std::int32_t>(v), p});
    }
    return points;
}

// The recipe for one item, turned into a file by Files(). Items() fills it by position in braces,
// so new fields belong at the end or the initialisers must change with them.
struct ItemDef {
    std::string id;
    Color colour;
    std::int32_t sortIndex;
    std::function<void(PartMesh&, const PartMesh::Look&)> shape;  // none: no mesh
    std::vector<std::pair<std::string, std::vector<DescriptorSpec>>> tables;
    bool empty = false;
    std::vector<AttachmentSpec> attachments;
    // A skinned mesh item: the bones its mesh's weights index; none for the body bones, each
    // vertex on the nearest.
    bool skinned = false;
    // When this is filled, the shape itself has to supply weights that index this list, because
    // Files() then leaves the mesh's weights as they are.
    std::vector<std::string> bones;
    // For an item hanging on attach joints: the same points in the same order as the names in
    // bones.
    std::vector<AttachPointSpec> attachPoints;
};

const Quaternion kUpright = Quaternion::Identity();

// Builds the whole list afresh on each call, and its order becomes the order of the files and of
// ItemIds(). The shapes run only after this function has returned, so they capture what they need
// by value.
std::vector<ItemDef> Items() {
    const auto none = PartMesh::OnBone(0);
    std::vector<ItemDef> items;
    auto head = [&](const std::string& id, float width, float sort) {
        ItemDef def{id, SkinTones()[1].light, static_cast<std::int32_t>(sort),
                    [=](PartMesh& m, const PartMesh::Look& l) { AddHeadShape(m, l, width); },
                    {{"SkinVariations", Gradients(id, "skin", SkinTones())}}};
        def.skinned = true;
        def.bones = kHeadBones;
        items.push_back(std::move(def));
    };
    head("model.female.head.oval", 0.92f, 0);
    head("model.male.head.square", 1.05f, 1);
    items.push_back({"model.female.hair.wavy", HairColours()[0].light, 0,
                     [=](PartMesh& m, const PartMesh::Look& l) {
                         // The ellipsoid is slightly wider than the female skull (0.095 against
                         // 0.095 * 0.92, about 0.087), so it covers it. The test takes the crown
                         // and, behind z 0, everything above 1.58: a point at height 1.65 passes
                         // at z -0.1 but not at z 0.1, which leaves the face open.
                         m.AddEllipsoid({0, 1.662f, -0.004f}, {0.095f, 0.122f, 0.112f}, kUpright, 12, 18, l, none,
                                        [](const Vector3& p) { return p.y > 1.69f || (p.z < 0.0f && p.y > 1.58f); });
                     },
                     {{"HairColorVariations", Gradients("model.female.hair.wavy", "hair", HairColours())}}});
    items.push_back({"model.male.hair.crop", HairColours()[1].light, 0,
                     [=](PartMesh& m, const PartMesh::Look& l) {
                         // The same idea with a higher limit at the back, 1.64 instead of 1.58,
                         // for shorter hair.
                         m.AddEllipsoid({0, 1.66f, 0.0f}, {0.107f, 0.12f, 0.11f}, kUpright, 12, 18, l, none,
                                        [](const Vector3& p) { return p.y > 1.71f || (p.z < -0.02f && p.y > 1.64f); });
                     },
                     {{"HairColorVariations", Gradients("model.male.hair.crop", "hair", HairColours())}}});
    auto top = [&](const std::string& id, float width, bool sleeves, std::int32_t sort) {
        // Sort values 0, 1 and 2 give navy, red and white icons; the modulo keeps higher values
        // inside the table.
        items.push_back({id, FabricColours()[sort % 3].light, sort,
                         [=](PartMesh& m, const PartMesh::Look& l) {
                             m.AddTube({0, 0.98f, 0}, {0, 1.42f, 0}, 0.15f * width, 0.18f * width, 0.6f, {0, 0, 1}, 6, 14, l, none);
                             if (sleeves) {
                                 for (float side : {-1.0f, 1.0f}) {
                                     m.AddTube({0.2f * side * width, 1.4f, 0}, {0.3f * side * width, 1.1f, 0}, 0.05f, 0.045f, 1.0f,
                                               {0, 0, 1}, 4, 8, l, none);
                                 }
                             }
                         },
                         {{"ColorVariations", Gradients(id, "colour", FabricColours())}}});
    };
    {
        // One set of points serves the weights, the bone names and the bind poses, so the three
        // cannot drift apart.
        const std::vector<AttachPointSpec> points = BeardAttachPoints();
        ItemDef beard{"model.male.facialhair.beard", HairColours()[1].light, 0,
                      [points](PartMesh& m, const PartMesh::Look& l) {
                          // Ties a beard vertex rigidly to the closest attach point and returns
                          // that point's place in the list as the bone index. On a tie the earlier
                          // point wins.
                          const auto nearest = [points](const Vector3& p) {
                              int best = 0;
                              for (std::size_t i = 1; i < points.size(); ++i) {
                                  if ((points[i].position - p).SqrMagnitude() <
                                      (points[static_cast<std::size_t>(best)].position - p).SqrMagnitude()) {
                                      best = static_cast<int>(i);
                                  }
                              }
                              return engine::BoneWeight{1, 0, 0, 0, best, 0, 0, 0};
                          };
                          // Same centre and subdivision as the skull but about 0.005 larger in
                          // each direction, so the beard lies just outside the skin; the test
                          // keeps only the chin and jaw.
                          m.AddEllipsoid({0, 1.655f, 0.005f}, {0.1f * kMaleHeadWidth, 0.118f, 0.108f}, Quaternion::Identity(), 30, 36, l,
                                         nearest, [](const Vector3& p) { return p.y < 1.6f && p.y > 1.54f && p.z > 0.02f; });
                      },
                      {{"HairColorVariations", Gradients("model.male.facialhair.beard", "hair", HairColours())}}};
        beard.skinned = true;
        // The names are added in the order of the points because the index from nearest selects
        // from this list.
        for (const AttachPointSpec& point : points) beard.bones.push_back(point.jointName);
        beard.attachPoints = points;
        items.push_back(std::move(beard));
    }
    top("model.neutral.top.tee", 1.0f, false, 0);
    top("model.female.top.blouse", 0.92f, true, 1);
    top("model.male.top.shirt", 1.05f, true, 2);
    auto bottom = [&](const std::string& id, bool skirt, std::int32_t sort) {
        items.push_back({id, FabricColours()[0].light, sort,
                         [=](PartMesh& m, const PartMesh::Look& l) {
                             // A skirt is a single tube that widens towards the hem; trousers are
                             // two separate tubes, one for each leg.
                             if (skirt) {
                                 m.AddTube({0, 0.6f, 0}, {0, 1.0f, 0}, 0.22f, 0.15f, 0.7f, {0, 0, 1}, 4, 14, l, none, false);
                             } else {
                                 for (float side : {-1.0f, 1.0f}) {
                                     m.AddTube({0.09f * side, 0.12f, 0}, {0.09f * side, 0.98f, 0}, 0.06f, 0.08f, 1.0f, {0, 0, 1}, 6, 10, l,
                                               none);
                                 }
                             }
                         },
                         {{"ColorVariations", Gradients(id, "colour", FabricColours())}}});
    };
    bottom("model.neutral.bottom.trousers", false, 0);
    bottom("model.female.bottom.skirt", true, 1);
    items.push_back({"model.neutral.shoes.sneakers", Color(0.9f, 0.9f, 0.9f), 0,
                     [=](PartMesh& m, const PartMesh::Look& l) {
                         for (float side : {-1.0f, 1.0f}) m.AddBox({0.09f * side, 0.04f, 0.04f}, {0.09f, 0.08f, 0.24f}, kUpright, l, none);
                     },
                     {{"ColorVariations", Gradients("model.neutral.shoes.sneakers", "colour", FabricColours())}}});
    // The texture items have no shape: their files carry an icon and a variation table but no
    // mesh, and they stay unskinned.
    items.push_back({"texture.neutral.eyes.round", Color(0.3f, 0.45f, 0.7f), 0, nullptr,
                     {{"EyeColorVariations", Gradients("texture.neutral.eyes.round", "eyes",
                                                       {{"eyes.gradient.brown", Color(0.4f, 0.25f, 0.12f), Color(0.2f, 0.1f, 0.05f)},
                                                        {"eyes.gradient.blue", Color(0.35f, 0.55f, 0.85f), Color(0.15f, 0.25f, 0.5f)},
                                                        {"eyes.gradient.green", Color(0.35f, 0.6f, 0.35f), Color(0.15f, 0.35f, 0.15f)}})}}});
    items.push_back({"texture.neutral.eyebrows.soft", Color(0.3f, 0.2f, 0.12f), 0, nullptr,
                     {{"EyebrowTextures", Textures("texture.neutral.eyebrows.soft",
                                                   {{"eyebrows.texture.arched", Color(0.3f, 0.2f, 0.12f), {}},
                                                    {"eyebrows.texture.straight", Color(0.2f, 0.15f, 0.1f), {}}})}}});
    items.push_back({"texture.neutral.lips.full", Color(0.7f, 0.4f, 0.4f), 0, nullptr,
                     {{"LipColorVariations", Gradients("texture.neutral.lips.full", "lips",
                                                       {{"lips.gradient.neutral", Color(0.72f, 0.5f, 0.46f), Color(0.6f, 0.4f, 0.36f)},
                                                        {"lips.gradient.rose", Color(0.8f, 0.35f, 0.4f), Color(0.6f, 0.2f, 0.25f)}})}}});
    // The choice of wearing nothing, which the base templates select; it has no mesh and no
    // variations and is marked empty.
    items.push_back({"static.neutral.accessories.empty", Color(0.8f, 0.8f, 0.8f), 0, nullptr, {}, true});
    items.push_back({"static.neutral.accessories.hat", Color(0.2f, 0.2f, 0.25f), 1,
                     [=](PartMesh& m, const PartMesh::Look& l) {
                         // The shape is a pair of thin tubes in front of the eyes. With centres
                         // 0.035 from the middle and a radius of 0.028 they leave a gap of 0.007
                         // on each side of the centre line. It isn't skinned; its attachment names
                         // the head joint instead.
                         for (float side : {-1.0f, 1.0f}) {
                             m.AddTube({0.035f * side, 1.64f, 0.1f}, {0.035f * side, 1.64f, 0.105f}, 0.028f, 0.028f, 1.0f, {1, 0, 0}, 1, 12, l,
                                       none, false);
                         }
                     },
                     {},
                     false,
                     {{"Frame", "Mid_Head_Jnt_00", {0.0f, 0.0f, 0.0f}, "Mid_Head_Jnt_00"}}});
    // Tests whether the id starts with "model.". The texture and static items don't match and keep
    // their flag, so an item's id prefix decides whether it is skinned.
    for (ItemDef& item : items) item.skinned |= item.id.rfind("model.", 0) == 0;
    return items;
}

// Anything other than "male", including "random", gets the female parts, while the gender is
// written out as passed. The variation ids have to match entries in the chosen items' own tables.
Json BaseTemplate(const std::string& gender) {
    const bool male = gender == "male";
    auto part = [](const std::string& id, const std::string& variation) { return Json{{"id", id}, {"variation", variation}}; };
    Json definition = Json::object();
    definition["head"] = part(male ? "model.male.head.square" : "model.female.head.oval", "skin.gradient.fair");
    definition["hair"] = part(male ? "model.male.hair.crop" : "model.female.hair.wavy", "hair.gradient.brown");
    definition["eyes"] = part("texture.neutral.eyes.round", "eyes.gradient.brown");
    definition["eyebrows"] = part("texture.neutral.eyebrows.soft", "eyebrows.texture.arched");
    definition["lips"] = part("texture.neutral.lips.full", "lips.gradient.neutral");
    definition["accessories"] = part("static.neutral.accessories.empty", "");
    definition["top"] = part(male ? "model.male.top.shirt" : "model.female.top.blouse", "colour.gradient.navy");
    definition["bottom"] = part(male ? "model.neutral.bottom.trousers" : "model.female.bottom.skirt", "colour.gradient.navy");
    definition["shoes"] = part("model.neutral.shoes.sneakers", "colour.gradient.white");
    // The other templates leave the key out altogether instead of holding an empty part.
    if (male) definition["facialhair"] = part("model.male.facialhair.beard", "hair.gradient.black");
    definition["voice"] = part(male ? BuiltinContent::kMaleVoice : BuiltinContent::kFemaleVoice, "default");
    // Repeats the skin tone given to the head above, with no item of its own; change the two
    // together.
    definition["skincolor"] = part("", "skin.gradient.fair");
    return {{"id", ""}, {"type", "Quorvane"}, {"icon", ""}, {"name", ""}, {"gender", gender}, {"definition", definition}};
}

Bytes JsonFile(const Json& json) { return TextBytes(json.dump(2) + "\n"); }

} // namespace

// Runs Items() once, on the first call, and keeps the ids for later ones. They are in the order in
// which Files() writes the items.
const std::vector<std::string>& CreatorItemSet::ItemIds() {
    static const std::vector<std::string> ids = [] {
        std::vector<std::string> out;
        for (const ItemDef& item : Items()) out.push_back(item.id);
        return out;
    }();
    return ids;
}

std::vector<BuiltinFile> CreatorItemSet::Files() {
    std::vector<BuiltinFile> files;
    for (const ItemDef& item : Items()) {
        CreatorItemFileSpec spec;
        spec.objectName = item.id;
        spec.id = item.id;
        spec.icon = Icon(item.id, item.colour);
        spec.sortIndex = item.sortIndex;
        spec.empty = item.empty;
        spec.tables = item.tables;
        spec.attachments = item.attachments;
        // Stays in place for items without a mesh and for unskinned ones; a skinned shape replaces
        // it below.
        spec.boundBones = {"Head"};
        if (item.shape && item.skinned) {
            // An empty bone list means the body bones, matching the weights that NearestBodyBone()
            // fills in further down.
            spec.boundBones = item.bones.empty() ? BodyBones() : item.bones;
            std::vector<engine::Matrix4x4> bindposes;
            if (item.attachPoints.empty()) {
                bindposes = BindposesOf(spec.boundBones);
            } else {
                for (const AttachPointSpec& point : item.attachPoints) {
                    // Attach joints sit on skull vertices and have no rotation, so the inverse
                    // simply moves the point to the origin. BindposesOf() looks names up in the
                    // humanoid table and doesn't suit them.
                    bindposes.push_back(engine::Matrix4x4::TRS(point.position, Quaternion::Identity(), Vector3::One()).Inverse());
                }
            }
            spec.mesh = PartOf(item.id, item.shape, bindposes);
        } else if (item.shape) {
            spec.mesh = PartOf(item.id, item.shape);
        }
        if (spec.mesh && item.skinned) {
            engine::Mesh& mesh = *spec.mesh;
            // Garments and hair get their final weights here, replacing those from their shapes.
            // The head and the beard bring their own bone lists and keep the weights they were
            // built with.
            if (item.bones.empty()) {
                std::vector<engine::BoneWeight> weights;
                for (const Vector3& p : mesh.Vertices()) weights.push_back(NearestBodyBone(p));
                mesh.SetBoneWeights(std::move(weights));
            }
            AddTangents(mesh);
            spec.skinned = true;
            // Has to follow SetBoneWeights(), or the file would name the bones of the weights that
            // were replaced.
            spec.weights = WeightTables(mesh, spec.boundBones);
            spec.attachPoints = item.attachPoints;
        }
        Bytes bytes = CreatorItemFile(spec);
        // The folder is the second-last part of the id: "model.female.hair.wavy" is cut to
        // "model.female.hair" and then to "hair".
        const std::string category = item.id.substr(0, item.id.rfind('.'));
        const std::string folder = category.substr(category.rfind('.') + 1);
        // The braces evaluate from left to right, so the name is computed from the bytes before
        // they are moved away.
        files.push_back({"Content/items/" + folder + "/" + ContentFileName(item.id, bytes), std::move(bytes)});
    }
    for (const char* gender : {"female", "male"}) {
        AvatarFileSpec skeleton;
        skeleton.id = std::string("skeleton.") + gender + ".avatar.default";
        skeleton.objectName = skeleton.id;
        skeleton.humanAvatar = "QuorvaneHumanoid";
        const auto& joints = HumanoidJoints();
        // The built-in figures' tree from "Transform" down, so the film's clips and the contact
        // shadow find the bones by the same paths; "Transform" itself is no bone of the table.
        for (std::size_t i = 0; i < joints.size(); ++i) {
            const HumanoidJoint& joint = joints[i];
            Vector3 local = joint.position;
            if (joint.parent >= 0) {
                // Joint positions are in model space. Taking the offset from the parent and
                // undoing the parent's rotation gives the local position: under a parent turned 90
                // degrees about z, an offset of (0, 1, 0) becomes (1, 0, 0). The root has no
                // parent and keeps its position as it is.
                const HumanoidJoint& up = joints[static_cast<std::size_t>(joint.parent)];
                local = Quaternion::Inverse(Quaternion::Euler(up.euler)) * (joint.position - up.position);
            }
            const Vector3 parentEuler = joint.parent >= 0 ? joints[static_cast<std::size_t>(joint.parent)].euler : Vector3::Zero();
            // The joints are added in table order, so the parent indices stay valid in the new
            // tree. Only the first entry gets false for the last flag.
            skeleton.tree.push_back({joint.name, joint.parent, local, joint.euler - parentEuler, i != 0});
        }
        Bytes bytes = AvatarFile(skeleton);
        files.push_back({"Content/items/avatar/" + ContentFileName(skeleton.id, bytes), std::move(bytes)});
    }
    for (const char* gender : {"female", "male", "random"}) {
        files.push_back({std::string("CharacterCreatorTemplates/") + gender + ".json", JsonFile(BaseTemplate(gender))});
    }
    files.push_back({"JSON/CharacterCreatorNames/randomNames.json",
                     JsonFile({{"randomNames",
                                {{"female", {"Alma", "Bea", "Clara", "Dora", "Elif", "Frida", "Greta", "Ines"}},
                                 {"male", {"Arvid", "Bruno", "Cem", "Dario", "Emil", "Farid", "Goran", "Hugo"}}}}})});
    // The display name also serves as the state to play, so renaming an entry changes both.
    for (const auto& [id, name] : std::vector<std::pair<std::string, std::string>>{{"cc.idle", "Idle"}, {"cc.wave", "Wave"}}) {
        files.push_back({"Animation/CCAnimations/" + id + ".json", JsonFile({{"id", id}, {"name", name}, {"state", name}})});
    }
    return files;
}

} // namespace qv::tools
