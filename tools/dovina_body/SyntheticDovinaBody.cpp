/*
 * Builds a small human figure from formulas: bone names and parents, a mesh of three submeshes,
 * blend shapes, a KD tree of the vertices and a sample payload of extra values. BuildMesh adds the
 * parts one after another and notes for each vertex which part it is and where on the head it
 * lies; the shapes in Make choose their vertices mostly by those notes. A place on the head is an
 * angle theta, 0 in front, and a height s from -1 at the chin to 1 at the crown. Nothing random or
 * stored between calls enters, so repeated builds number their vertices alike, and callers depend
 * on that.
 */
#include "tools/dovina_body/SyntheticDovinaBody.h"

#include "avatar/files/DovinaBlendShape.h"
#include "avatar/files/DovinaExtraValue.h"
#include "avatar/files/FastKDTree.h"
#include "engine/Mesh.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <numeric>

namespace qv {

namespace {

// These counts fix the vertex numbers: the trunk takes 24 * 16 = 384 and each arm 8 * 8 = 64, so
// the head's grid starts at 512. Changing one renumbers what comes after it.
constexpr int kRings = 24;
constexpr int kSegments = 16;
constexpr float kHeight = SyntheticDovinaBody::kHeight;
constexpr float kScale = SyntheticDovinaBody::kScale;
constexpr int kArmRings = 8;
constexpr int kArmSegments = 8;
// Along the rig's arm bones, from the shoulder to past the wrist.
constexpr float kArmStart = 0.04f, kArmEnd = 0.46f, kArmHeight = 0.827f, kArmRadius = 0.024f;

// The base body's bones in its skeleton's order.
const char* const kBones[] = {
    "body", "hips", "spine", "chest", "chestUpper", "neck", "head", "iScale_L", "eye_L", "eLineIn_L", "eLineOut_L", "iScale_R",
    "eye_R", "eLineIn_R", "eLineOut_R", "jaw", "hairAll", "headUpper", "foreHead", "jBone", "mouth", "lip_R", "lip_L", "nose",
    "neck_scale", "shoulder_L", "upperArm_L", "upperArmTwist_L", "lowerArm_L", "lowerArmTwist_L", "hand_L", "thumbPro_L",
    "thumbInt_L", "thumbDis_L", "indexPro_L", "indexInt_L", "indexDis_L", "middlePro_L", "middleInt_L", "middleDis_L",
    "ringPro_L", "ringInt_L", "ringDis_L", "littlePro_L", "littleInt_L", "littleDis_L", "lowerArmTwist_L_scale",
    "lowerArm_L_scale", "upperArmTwist_L_scale", "upperArm_L_scale", "shoulder_L_scale", "shoulder_R", "upperArm_R",
    "upperArmTwist_R", "lowerArm_R", "lowerArmTwist_R", "hand_R", "thumbPro_R", "thumbInt_R", "thumbDis_R", "indexPro_R",
    "indexInt_R", "indexDis_R", "middlePro_R", "middleInt_R", "middleDis_R", "ringPro_R", "ringInt_R", "ringDis_R",
    "littlePro_R", "littleInt_R", "littleDis_R", "lowerArmTwist_R_scale", "lowerArm_R_scale", "upperArmTwist_R_scale",
    "upperArm_R_scale", "shoulder_R_scale", "chestUpper_scale", "chest_scale", "spine_scale", "pelvis", "upperLeg_L",
    "upperLegTwist_L", "lowerLeg_L", "lowerLegTwist_L", "foot_L", "toes_L", "heel_L", "lowerLegTwist_L_scale",
    "lowerLeg_L_scale", "upperLegTwist_L_scale", "upperLeg_L_scale", "upperReg_R", "upperRegTwist_R", "lowerReg_R",
    "lowerRegTwist_R", "foot_R", "toes_R", "heel_R", "lowerRegTwist_R_scale", "lowerReg_R_scale", "upperRegTwist_R_scale",
    "upperReg_R_scale", "pelvis_scale", "hips_scale",
};

// Parents that do not follow from the order: the rest hang below the bone listed before them.
const std::pair<const char*, const char*> kParents[] = {
    {"iScale_L", "head"},   {"iScale_R", "head"},      {"jaw", "head"},        {"hairAll", "head"},   {"headUpper", "head"},
    {"jBone", "jaw"},       {"mouth", "jaw"},          {"lip_R", "mouth"},     {"lip_L", "mouth"},    {"nose", "head"},
    {"eLineOut_L", "eye_L"}, {"eLineOut_R", "eye_R"},  {"shoulder_L", "chestUpper"}, {"shoulder_R", "chestUpper"},
    {"thumbPro_L", "hand_L"}, {"indexPro_L", "hand_L"}, {"middlePro_L", "hand_L"}, {"ringPro_L", "hand_L"}, {"littlePro_L", "hand_L"},
    {"thumbPro_R", "hand_R"}, {"indexPro_R", "hand_R"}, {"middlePro_R", "hand_R"}, {"ringPro_R", "hand_R"}, {"littlePro_R", "hand_R"},
    {"pelvis", "hips"},     {"upperLeg_L", "pelvis"},  {"upperReg_R", "pelvis"}, {"heel_L", "foot_L"}, {"heel_R", "foot_R"},
    {"upperArm_L", "shoulder_L"}, {"upperArm_R", "shoulder_R"},
};

constexpr float kPi = 3.14159265f;
// The head: a grid of rows (chin to crown) and columns (round from the back), denser at the face.
constexpr int kHeadRows = 48, kHeadColumns = 64;
constexpr float kHeadA = 0.06f, kHeadB = 0.078f, kHeadC = 0.07f, kHeadZ = 0.008f;  // half width, height, depth; forward
// Puts the crown, at s = 1, exactly at kHeight.
constexpr float kHeadY = kHeight - kHeadB;
constexpr int kEyeRings = 9, kEyeSegments = 16;
// The flattening acts on the eye's up axis alone: a ball 0.0105 in half width is about 0.0065 in
// half height. Its centre lies 0.5 * 0.0105 = 0.00525 behind the skin.
constexpr float kEyeRadius = 0.0105f, kEyeFlat = 0.62f, kEyeInset = 0.5f;  // of the radius, behind the skin
constexpr int kMouthColumns = 24, kMouthRows = 4;
constexpr int kLashColumns = 9;

float Radius(float t) {
    // Feet to crown: legs, hips, waist, chest, neck; above the neck the trunk ends inside the head.
    const float body = 0.12f + 0.05f * std::sin(t * kPi * 1.6f);
    // The higher limit goes first; the other way round, t = 0.9 would already be taken by the
    // wider 0.05 ring. Lower down the sine is at its largest at t = 0.3125, with 0.17 before
    // scaling.
    if (t > 0.86f) return kScale * 0.038f;
    if (t > 0.8f) return kScale * 0.05f;
    return kScale * body;
}

// The edges may come in falling order, and many callers use that: Smooth(0.2, 0.06, s) is 0 from s
// = 0.2 up and 1 from 0.06 down. Equal edges would divide by zero.
float Smooth(float edge0, float edge1, float x) {
    const float t = std::clamp((x - edge0) / (edge1 - edge0), 0.0f, 1.0f);
    return t * t * (3.0f - 2.0f * t);
}

// A soft bump: 1 at x = 0, about 0.37 at one width and under 0.02 at two.
float Gauss(float x, float width) { return std::exp(-(x / width) * (x / width)); }

// Grid parameter (-1 to 1) to angle.
float ThetaOf(float t) { return kPi * (0.3f * t + 0.7f * t * t * t); }
// In both maps the two weights add up to 1, so -1, 0 and 1 land exactly on the ends and the
// middle. The small linear weight crowds the grid lines around the face. Both rise all the way,
// which Invert needs.
float PhiOf(float t) { return 0.5f * kPi * (0.45f * t + 0.55f * t * t * t); }

// Halves the range -1 to 1 forty times, for an f that rises over it. A value beyond f's ends
// settles at the nearer end instead of failing.
float Invert(float (*f)(float), float value) {
    float lo = -1.0f, hi = 1.0f;
    for (int i = 0; i < 40; ++i) {
        const float mid = 0.5f * (lo + hi);
        (f(mid) < value ? lo : hi) = mid;
    }
    return 0.5f * (lo + hi);
}

// Row 0 is the chin's pole at -pi/2, row 24 the level of the head's centre and row 48 the crown.
float RowPhi(int i) { return PhiOf(2.0f * static_cast<float>(i) / kHeadRows - 1.0f); }
// Column 32 looks straight ahead. Columns 0 and 64 are -pi and pi, the same line down the back of
// the head.
float ColumnTheta(int j) { return ThetaOf(2.0f * static_cast<float>(j) / kHeadColumns - 1.0f); }

// The grid row nearest to s = -0.55. Inverting gives t of about -0.582, so 0.418 * 24 is about
// 10.02 and row 10 is taken. Its real height is about -0.551, which is why other code asks for
// this row's sine instead of using -0.55.
int MouthRow() {
    const float t = Invert(PhiOf, std::asin(-0.55f));
    return static_cast<int>(std::lround((t + 1.0f) * 0.5f * kHeadRows));
}

// A point of the head's skin: an egg narrowing to the jaw, flatter in front, with brow ridge,
// eye sockets, nose and lips.
engine::Vector3 HeadPoint(float theta, float phi) {
    const float s = std::sin(phi), c = std::cos(phi);
    // Zero over the back half, so the terms multiplied by it shape the front alone.
    const float front = std::max(0.0f, std::cos(theta));
    // Narrows the width to 0.74 at the chin's pole and 0.94 at the crown. It acts on x only, in
    // the return below.
    const float taper = s < 0.0f ? 1.0f - 0.26f * s * s : 1.0f - 0.06f * s * s;
    // The two depths differ where front meets back, but each is multiplied by cos(theta), which is
    // 0 there, so the surface has no step.
    const float depth = std::cos(theta) >= 0.0f ? kHeadC * (1.0f - 0.08f * front * front * front * front) : kHeadC * 1.1f;
    // Using the size of theta gives both sides the same brow ridge and eye socket.
    const float side = std::abs(theta);
    float z = kHeadZ + depth * c * std::cos(theta);
    const float sm = std::sin(RowPhi(MouthRow()));
    // Chin, brow ridge, eye sockets, lips and nose, all in front.
    z += 0.006f * Gauss(s + 0.82f, 0.12f) * front * front * front * front;
    z += 0.003f * Gauss(s - 0.19f, 0.06f) * Gauss(side - 0.36f, 0.3f);
    z -= 0.004f * Gauss(side - SyntheticDovinaBody::kEyeTheta, 0.16f) * Gauss(s - SyntheticDovinaBody::kEyeS, 0.1f);
    z += 0.004f * Gauss(s - sm, 0.06f) * Gauss(theta, 0.3f);
    const float along = std::clamp((0.05f - s) / 0.32f, 0.0f, 1.0f);
    // The two formulas meet at s = -0.27: along has just reached 1 there, giving 0.003 + 0.013 =
    // 0.016, and the lower one starts from the same 0.016. Changing one number alone would cut a
    // ledge under the nose.
    const float nose = s > -0.27f ? 0.003f + 0.013f * std::pow(along, 1.6f) : 0.016f * Gauss(s + 0.27f, 0.035f);
    // The ridge widens from 0.06 at the top to 0.11 at the tip and fades out between s = 0.06 and
    // 0.2, before the forehead.
    z += nose * Gauss(theta, 0.06f + 0.05f * along) * Smooth(0.2f, 0.06f, s);
    return {kHeadA * c * std::sin(theta) * taper, kHeadY + kHeadB * s, z};
}

engine::Vector3 HeadNormal(float theta, float phi) {
    const float h = 1e-3f;
    // As derivatives: the differences' cross product alone is below what Normalized keeps.
    const engine::Vector3 dTheta = (HeadPoint(theta + h, phi) - HeadPoint(theta - h, phi)) * (0.5f / h);
    const engine::Vector3 dPhi = (HeadPoint(theta, phi + h) - HeadPoint(theta, phi - h)) * (0.5f / h);
    engine::Vector3 n = engine::Vector3::Cross(dTheta, dPhi).Normalized();
    const engine::Vector3 out = HeadPoint(theta, phi) - engine::Vector3{0.0f, kHeadY, kHeadZ};
    // The sign is settled by the direction away from the head's centre, so it does not hang on the
    // order of the cross product.
    return engine::Vector3::Dot(n, out) < 0.0f ? n * -1.0f : n;
}

// An eye's frame: its centre, the way it looks, right and up (up flattened to an almond).
struct EyeFrame {
    // The three axes are unit length and at right angles to each other; the flattening is applied
    // later, when the vertices are placed.
    engine::Vector3 centre, forward, right, up;
};

EyeFrame EyeOf(float side) {
    const float theta = side * SyntheticDovinaBody::kEyeTheta, phi = std::asin(SyntheticDovinaBody::kEyeS);
    const engine::Vector3 n = HeadNormal(theta, phi);
    EyeFrame e;
    e.centre = HeadPoint(theta, phi) - n * (kEyeRadius * kEyeInset);
    // Leans the skin's normal towards straight ahead, so the eyes do not splay outward. The z part
    // is at least 0.6 - 0.4 = 0.2 before scaling, so forward cannot become vertical and the next
    // line has something to normalize.
    e.forward = (n * 0.4f + engine::Vector3{0.0f, 0.0f, 0.6f}).Normalized();
    // World up with its part along forward taken out; forward.y is that part's length.
    e.up = (engine::Vector3{0.0f, 1.0f, 0.0f} - e.forward * e.forward.y).Normalized();
    e.right = engine::Vector3::Cross(e.up, e.forward);
    return e;
}

// One entry for each vertex, at the same index. On the trunk, arms, eyes and lashes theta and s
// stay 0, which is also a real place in the middle of the face, so a shape has to test part before
// it reads them.
struct VertexInfo {
    SyntheticDovinaBody::Part part;
    float theta = 0, s = 0;  // on the head
    float side = 0;          // of an eye or lash: -1 left, 1 right
};

struct Built {
    std::shared_ptr<engine::Mesh> mesh;
    std::vector<VertexInfo> info;
};

// Triangles turned to face the given way.
void AddTriangle(std::vector<std::uint32_t>& list, const std::vector<engine::Vector3>& v, std::uint32_t a, std::uint32_t b, std::uint32_t c,
                 const engine::Vector3& outward) {
    const engine::Vector3 n = engine::Vector3::Cross(v[b] - v[a], v[c] - v[a]);
    // A triangle without area gives 0 and keeps its order, so degenerate ones are kept too.
    if (engine::Vector3::Dot(n, outward) >= 0.0f) list.insert(list.end(), {a, b, c});
    else list.insert(list.end(), {a, c, b});
}

// Each vertex adds one entry to vertices, normals, uv and info, and the four must stay in step.
// The parts follow as trunk, arms, head, lower lip, mouth, then ball and lashes of each eye; the
// normals at the end are worked out for the range from head up to mouth, so nothing else may be
// added between those two.
Built BuildMesh() {
    using Part = SyntheticDovinaBody::Part;
    Built built;
    built.mesh = std::make_shared<engine::Mesh>("body");
    std::vector<engine::Vector3> vertices, normals;
    std::vector<engine::Vector2> uv;
    auto& info = built.info;
    for (int r = 0; r < kRings; ++r) {
        const float t = static_cast<float>(r) / (kRings - 1);
        for (int s = 0; s < kSegments; ++s) {
            const float a = static_cast<float>(s) / kSegments * 6.2831853f;
            const float radius = Radius(t);
            // Above the neck the rings stay inside the head.
            const float y = t > 0.86f ? std::min(t * kHeight, kHeadY - 0.02f) : t * kHeight;
            vertices.push_back({radius * std::cos(a), y, radius * std::sin(a)});
            normals.push_back({std::cos(a), 0.0f, std::sin(a)});
            // The texture is shared out by height: the trunk has v from 0 to 0.44, the arms 0.445
            // to 0.455 and the head 0.5 to 1.
            uv.push_back({static_cast<float>(s) / kSegments, 0.44f * t});
            info.push_back({Part::Trunk});
        }
    }
    std::vector<std::uint32_t> skin, eyes, lashes;
    for (int r = 0; r + 1 < kRings; ++r) {
        for (int s = 0; s < kSegments; ++s) {
            // The ring has no repeated last column, so the remainder closes it: in ring 0, segment
            // 15 joins vertex 15 to vertex 0.
            const auto a = static_cast<std::uint32_t>(r * kSegments + s), b = static_cast<std::uint32_t>(r * kSegments + (s + 1) % kSegments);
            skin.insert(skin.end(), {a, a + kSegments, b, b, a + kSegments, b + kSegments});
        }
    }
    // The arms after the trunk: a tube each, reaching out sideways at the shoulders' height (the
    // rig's reference pose), the left one towards -x.
    for (const float side : {-1.0f, 1.0f}) {
        const auto first = static_cast<std::uint32_t>(vertices.size());
        for (int r = 0; r < kArmRings; ++r) {
            const float x = side * (kArmStart + (kArmEnd - kArmStart) * static_cast<float>(r) / (kArmRings - 1));
            for (int s = 0; s < kArmSegments; ++s) {
                const float a = static_cast<float>(s) / kArmSegments * 6.2831853f;
                const float c = std::cos(a), n = std::sin(a);
                // Swapping sine and cosine on the right arm turns the ring the other way round,
                // which makes up for x growing instead of falling. That lets one index order below
                // face outward on both arms.
                vertices.push_back({x, kArmHeight + kArmRadius * (side > 0 ? n : c), kArmRadius * (side > 0 ? c : n)});
                normals.push_back({0.0f, side > 0 ? n : c, side > 0 ? c : n});
                // The left arm has u from 0 to 0.5 and the right one from 0.5 to 1.
                uv.push_back({0.25f * (side + 1.0f) + 0.5f * static_cast<float>(s) / kArmSegments, 0.445f + 0.01f * static_cast<float>(r) / (kArmRings - 1)});
                info.push_back({Part::Arm});
            }
        }
        for (int r = 0; r + 1 < kArmRings; ++r) {
            for (int s = 0; s < kArmSegments; ++s) {
                const auto a = first + static_cast<std::uint32_t>(r * kArmSegments + s);
                const auto b = first + static_cast<std::uint32_t>(r * kArmSegments + (s + 1) % kArmSegments);
                skin.insert(skin.end(), {a, a + kArmSegments, b, b, a + kArmSegments, b + kArmSegments});
            }
        }
    }

    // The head's grid, then the lower lip's copy of the mouth row.
    const auto head = static_cast<std::uint32_t>(vertices.size());
    const int mouthRow = MouthRow();
    auto addHead = [&](int i, int j, Part part) {
        const float theta = ColumnTheta(j), phi = RowPhi(i);
        vertices.push_back(HeadPoint(theta, phi));
        // A placeholder to keep the lists in step; the real normals need the finished faces and
        // are set at the end.
        normals.push_back({});
        uv.push_back({static_cast<float>(j) / kHeadColumns, 0.5f + 0.5f * static_cast<float>(i) / kHeadRows});
        info.push_back({part, theta, std::sin(phi)});
    };
    for (int i = 0; i <= kHeadRows; ++i) {
        // The last column repeats the first one's place but has u = 1 instead of 0, so the texture
        // does not run backwards over the closing quads. That makes 49 * 65 = 3185 vertices.
        for (int j = 0; j <= kHeadColumns; ++j) addHead(i, j, Part::Head);
    }
    const auto lowerLip = static_cast<std::uint32_t>(vertices.size());
    // The mouth's line exists twice at the same place, so the lower copy can move down with the
    // jaw while the upper one stays.
    for (int j = 0; j <= kHeadColumns; ++j) addHead(mouthRow, j, Part::LowerLip);
    const engine::Vector3 headCentre{0.0f, kHeadY, kHeadZ};
    auto at = [&](int i, int j) { return head + static_cast<std::uint32_t>(i * (kHeadColumns + 1) + j); };
    for (int i = 0; i < kHeadRows; ++i) {
        for (int j = 0; j < kHeadColumns; ++j) {
            // The quads under the mouth row take the lower lip's copy of it.
            auto corner = [&](int row, int column) {
                // With the mouth at row 10, the quads of i = 9 take the copy for their upper edge,
                // and those of i = 10 use the grid's own row. No face joins the two copies.
                return row == mouthRow && row == i + 1 ? lowerLip + static_cast<std::uint32_t>(column) : at(row, column);
            };
            const std::uint32_t a = corner(i, j), b = corner(i, j + 1), c = corner(i + 1, j), d = corner(i + 1, j + 1);
            const engine::Vector3 out = (vertices[a] + vertices[d]) * 0.5f - headCentre;
            // At the poles a whole row falls into one point. The lowest quads lose the triangle
            // with the edge a b, and the highest ones below lose the one with c d, as both would
            // have no area.
            if (i > 0) AddTriangle(skin, vertices, a, b, d, out);
            if (i + 1 < kHeadRows) AddTriangle(skin, vertices, a, d, c, out);
        }
    }

    // Behind the lips, the inside of the mouth: dark, the teeth along its top.
    const auto mouth = static_cast<std::uint32_t>(vertices.size());
    const float sm = std::sin(RowPhi(mouthRow));
    // Its rows' heights from the mouth's line and how far down its texture block each lies: it
    // reaches well above the lips (the upper teeth), so a mouth seen from below shows no hole.
    constexpr float kRowS[kMouthRows + 1] = {0.2f, 0.04f, -0.1f, -0.22f, -0.42f};
    // Uneven on purpose of the picture: the first three rows share the top 5.5 percent of the
    // texture block, and the last two rows cover the rest.
    constexpr float kRowDown[kMouthRows + 1] = {0.0f, 0.03f, 0.055f, 0.5f, 1.0f};
    for (int r = 0; r <= kMouthRows; ++r) {
        const float fr = kRowDown[r];
        const float s = sm + kRowS[r];
        for (int k = 0; k <= kMouthColumns; ++k) {
            const float fk = static_cast<float>(k) / kMouthColumns;
            // Well past the corners: a mouth seen from the side still shows its inside.
            const float theta = (fk * 2.0f - 1.0f) * (SyntheticDovinaBody::kMouthTheta + 0.45f);
            // asin needs s within -1 to 1. The lowest row reaches about -0.551 - 0.42 = -0.971, so
            // there is little room for a deeper one.
            const float phi = std::asin(s);
            // Pulled in along the skin's normal, so this sheet stays behind the closed lips.
            vertices.push_back(HeadPoint(theta, phi) - HeadNormal(theta, phi) * 0.012f);
            normals.push_back(HeadNormal(theta, phi));
            uv.push_back({SyntheticDovinaBody::kMouthUvX0 + (SyntheticDovinaBody::kMouthUvX1 - SyntheticDovinaBody::kMouthUvX0) * fk,
                          SyntheticDovinaBody::kMouthUvY1 - (SyntheticDovinaBody::kMouthUvY1 - SyntheticDovinaBody::kMouthUvY0) * fr});
            info.push_back({Part::Mouth, theta, s});
        }
    }
    for (int r = 0; r < kMouthRows; ++r) {
        for (int k = 0; k < kMouthColumns; ++k) {
            const auto a = mouth + static_cast<std::uint32_t>(r * (kMouthColumns + 1) + k);
            const auto c = a + kMouthColumns + 1;
            // Turned by the outward normal, so the sheet faces out through the open mouth. It
            // belongs to the skin's submesh.
            AddTriangle(skin, vertices, a, a + 1, c + 1, normals[a]);
            AddTriangle(skin, vertices, a, c + 1, c, normals[a]);
        }
    }

    // The eyes: flattened balls half behind the skin, their texture a front view; the lashes a
    // strip along each eye's upper rim.
    for (const float side : {-1.0f, 1.0f}) {
        const EyeFrame e = EyeOf(side);
        const auto first = static_cast<std::uint32_t>(vertices.size());
        for (int k = 0; k <= kEyeRings; ++k) {
            // Runs from the front of the ball, 0, to its back, pi.
            const float alpha = kPi * static_cast<float>(k) / kEyeRings;
            for (int b = 0; b <= kEyeSegments; ++b) {
                const float beta = 2.0f * kPi * static_cast<float>(b) / kEyeSegments;
                const float ca = std::cos(alpha), sa = std::sin(alpha), cb = std::cos(beta), sb = std::sin(beta);
                // The direction on a round ball, used for the normal; the place on the next line
                // has the up axis flattened.
                const engine::Vector3 local = e.forward * ca + e.right * (sa * cb) + e.up * (sa * sb);
                vertices.push_back(e.centre + e.forward * (kEyeRadius * ca) + e.right * (kEyeRadius * sa * cb) + e.up * (kEyeRadius * kEyeFlat * sa * sb));
                normals.push_back(local.Normalized());
                // The front point maps to the middle of the picture. The back half repeats the
                // front's places, which does not show as it lies inside the head.
                uv.push_back({0.5f + 0.5f * sa * cb, 0.5f + 0.5f * sa * sb});
                info.push_back({Part::Eye, 0.0f, 0.0f, side});
            }
        }
        for (int k = 0; k < kEyeRings; ++k) {
            for (int b = 0; b < kEyeSegments; ++b) {
                const auto a = first + static_cast<std::uint32_t>(k * (kEyeSegments + 1) + b);
                const auto c = a + kEyeSegments + 1;
                const engine::Vector3 out = (vertices[a] + vertices[c + 1]) * 0.5f - e.centre;
                // The first and last rings are single points, so the triangles that would have no
                // area are left out, as on the head.
                if (k > 0) AddTriangle(eyes, vertices, a, a + 1, c + 1, out);
                if (k + 1 < kEyeRings) AddTriangle(eyes, vertices, a, c + 1, c, out);
            }
        }
        // Where the ball leaves the skin (cos alpha = the inset), over its upper half.
        const float rim = std::acos(kEyeInset);
        const auto lash = static_cast<std::uint32_t>(vertices.size());
        for (int row = 0; row < 2; ++row) {
            for (int k = 0; k < kLashColumns; ++k) {
                // From 18 to 162 degrees, so the strip stops short of both corners of the eye.
                const float beta = kPi * (0.1f + 0.8f * static_cast<float>(k) / (kLashColumns - 1));
                const float grow = row == 0 ? 1.0f : 1.22f;
                const float forwardPart = row == 0 ? std::cos(rim) : std::cos(rim) * 0.9f;
                const float sa = std::sin(rim) * grow;
                // The factor 1.02 holds the inner row just off the ball, so the two surfaces do
                // not share a place. The outer row is wider and a little further back.
                vertices.push_back(e.centre + e.forward * (kEyeRadius * forwardPart * 1.02f) + e.right * (kEyeRadius * sa * std::cos(beta)) +
                                   e.up * (kEyeRadius * kEyeFlat * sa * std::sin(beta) * (row == 0 ? 1.02f : 1.12f)));
                normals.push_back(e.forward);
                uv.push_back({static_cast<float>(k) / (kLashColumns - 1), static_cast<float>(row)});
                info.push_back({Part::Lash, 0.0f, 0.0f, side});
            }
        }
        for (int k = 0; k + 1 < kLashColumns; ++k) {
            const auto a = lash + static_cast<std::uint32_t>(k), c = a + kLashColumns;
            AddTriangle(lashes, vertices, a, a + 1, c + 1, e.forward);
            AddTriangle(lashes, vertices, a, c + 1, c, e.forward);
        }
    }

    // The head's normals from its faces, alike where its points meet (the seam at the back, the
    // mouth row's two copies).
    std::vector<engine::Vector3> sum(vertices.size());
    for (std::size_t t = 0; t + 2 < skin.size(); t += 3) {
        const std::uint32_t a = skin[t], b = skin[t + 1], c = skin[t + 2];
        // Skips the trunk, arms and mouth. Testing one corner is enough, because no triangle joins
        // the head to another part.
        if (a < head || a >= mouth) continue;
        // Left at its full length, which grows with the face's area, so larger faces weigh more in
        // the sum.
        const engine::Vector3 n = engine::Vector3::Cross(vertices[b] - vertices[a], vertices[c] - vertices[a]);
        for (auto v : {a, b, c}) sum[v] = sum[v] + n;
    }
    for (std::uint32_t i = 0; i <= kHeadRows; ++i) {
        const std::uint32_t row = head + i * (kHeadColumns + 1);
        const engine::Vector3 seam = sum[row] + sum[row + kHeadColumns];
        // Both ends of the row get the same total, so no shading edge shows down the back.
        sum[row] = sum[row + kHeadColumns] = seam;
    }
    for (std::uint32_t j = 0; j <= kHeadColumns; ++j) {
        const std::uint32_t upper = head + static_cast<std::uint32_t>(mouthRow) * (kHeadColumns + 1) + j, lower = lowerLip + j;
        const engine::Vector3 both = sum[upper] + sum[lower];
        // The closed lips shade as one surface although no face joins them.
        sum[upper] = sum[lower] = both;
    }
    for (std::uint32_t v = head; v < mouth; ++v) {
        // The way out from the head's centre serves as the normal where the faces' sum is too
        // small to have a direction.
        const engine::Vector3 out = vertices[v] - headCentre;
        // The small faces' summed cross products are scaled up before Normalized sees them.
        normals[v] = sum[v].SqrMagnitude() > 1e-20f ? (sum[v] * 1e4f).Normalized() : out.Normalized();
    }

    built.mesh->SetVertices(std::move(vertices));
    built.mesh->SetNormals(std::move(normals));
    built.mesh->SetUv(std::move(uv));
    // The submesh numbers are fixed by use: 0 is skin with trunk, arms, head and mouth, 1 the eyes
    // and 2 the lashes. The lists are moved from, so they must not be read after this.
    built.mesh->SetTriangles(std::move(skin), 0);
    built.mesh->SetTriangles(std::move(eyes), 1);
    built.mesh->SetTriangles(std::move(lashes), 2);
    return built;
}

} // namespace

// The real height of the chosen grid row, so that shapes centre on vertices that exist.
float SyntheticDovinaBody::MouthS() { return std::sin(RowPhi(MouthRow())); }

engine::Vector2 SyntheticDovinaBody::HeadUv(float theta, float s) {
    const float u = 0.5f * (Invert(ThetaOf, theta) + 1.0f);
    const float v = 0.5f * (Invert(PhiOf, std::asin(std::clamp(s, -1.0f, 1.0f))) + 1.0f);
    return {u, 0.5f + 0.5f * v};
}

// Undoes HeadUv and expects y from 0.5 to 1, the head's part of the texture: (0.5, 0.75) comes
// back as theta 0 and s 0.
engine::Vector2 SyntheticDovinaBody::HeadPlace(const engine::Vector2& uv) {
    return {ThetaOf(2.0f * uv.x - 1.0f), std::sin(PhiOf(2.0f * (2.0f * uv.y - 1.0f) - 1.0f))};
}

// Builds the whole mesh again for this list; entry i belongs to vertex i of MakeMesh.
std::vector<SyntheticDovinaBody::Part> SyntheticDovinaBody::VertexParts() {
    std::vector<Part> parts;
    for (const auto& v : BuildMesh().info) parts.push_back(v.part);
    return parts;
}

std::shared_ptr<engine::Mesh> SyntheticDovinaBody::MakeMesh() { return BuildMesh().mesh; }

// Sorts vertex numbers, not points, and writes the nodes parent first, so the root is record 0.
// Links between records are signed 16-bit, with -1 for no child, so at most 32768 points fit; the
// body has 4263. No points give no bytes.
std::vector<std::uint8_t> SyntheticDovinaBody::BuildKDTree(const std::vector<engine::Vector3>& points) {
    std::vector<int> order(points.size());
    std::iota(order.begin(), order.end(), 0);
    std::vector<FastKDTree::KDTreeData> records;
    auto axisOf = [](const engine::Vector3& v, int axis) { return axis == 0 ? v.x : axis == 1 ? v.y : v.z; };
    std::function<int(int, int)> build = [&](int begin, int end) -> int {
        if (begin >= end) return -1;
        engine::Vector3 lo = points[static_cast<std::size_t>(order[static_cast<std::size_t>(begin)])], hi = lo;
        for (int i = begin; i < end; ++i) {
            const auto& p = points[static_cast<std::size_t>(order[static_cast<std::size_t>(i)])];
            lo = {std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z)};
            hi = {std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z)};
        }
        const engine::Vector3 size{hi.x - lo.x, hi.y - lo.y, hi.z - lo.z};
        // Splits along the widest side of the range's box; of equal sides x goes before y and y
        // before z.
        const int axis = size.x >= size.y && size.x >= size.z ? 0 : size.y >= size.z ? 1 : 2;
        const int mid = (begin + end) / 2;
        std::nth_element(order.begin() + begin, order.begin() + mid, order.begin() + end, [&](int a, int b) {
            const float ca = axisOf(points[static_cast<std::size_t>(a)], axis), cb = axisOf(points[static_cast<std::size_t>(b)], axis);
            // The vertex number breaks ties, so no two entries compare equal and the pivot and
            // both halves come out the same whatever order nth_element leaves inside them.
            return ca < cb || (ca == cb && a < b);
        });
        // Reserved before the recursion, which is what puts a parent ahead of its children.
        const int self = static_cast<int>(records.size());
        const int vertex = order[static_cast<std::size_t>(mid)];
        records.push_back({points[static_cast<std::size_t>(vertex)], static_cast<std::uint16_t>(vertex), static_cast<std::uint8_t>(axis), -1, -1});
        // Points on the pivot's plane may lie on either side; the search looks at both when needed.
        const int left = build(begin, mid);
        const int right = build(mid + 1, end);
        // Goes through the index again, since the recursive calls have grown records and a
        // reference kept from before could dangle.
        records[static_cast<std::size_t>(self)].leftIndex = static_cast<std::int16_t>(left);
        records[static_cast<std::size_t>(self)].rightIndex = static_cast<std::int16_t>(right);
        return self;
    };
    build(0, static_cast<int>(points.size()));
    std::vector<std::uint8_t> out;
    for (const auto& record : records) FastKDTree::WriteRecord(out, record);
    return out;
}

SyntheticDovinaBody SyntheticDovinaBody::Make() {
    SyntheticDovinaBody body;
    for (const char* name : kBones) body.boneNames.emplace_back(name);
    auto indexOf = [&](const std::string& name) {
        auto it = std::find(body.boneNames.begin(), body.boneNames.end(), name);
        return it == body.boneNames.end() ? -1 : static_cast<int>(it - body.boneNames.begin());
    };
    for (std::size_t i = 0; i < body.boneNames.size(); ++i) {
        const std::string& name = body.boneNames[i];
        // The first bone gets -1 and so has no parent; "spine" gets "hips", listed just before it.
        int parent = static_cast<int>(i) - 1;
        // Six is the length of "_scale": "neck_scale" hangs below "neck". The table is checked
        // afterwards, so its entries win over both rules.
        if (name.ends_with("_scale")) parent = indexOf(name.substr(0, name.size() - 6));
        for (const auto& [child, named] : kParents) {
            if (name == child) parent = indexOf(named);
        }
        body.boneParents.push_back(parent);
    }

    // Mesh and notes come from one build, so info[v] describes vertices[v] in the shapes below.
    Built built = BuildMesh();
    body.mesh = built.mesh;
    const auto& vertices = body.mesh->Vertices();
    const auto& info = built.info;
    const std::size_t count = vertices.size();
    // Adds one frame at weight 100, calling delta for every vertex; a vertex that should stay has
    // to return zero. The normal and tangent changes are simple figures made from the move, half
    // of it and a quarter turn about y, and are not worked out from the bent surface.
    auto shape = [&](const char* name, auto&& delta) {
        std::vector<engine::Vector3> d(count), n(count), t(count);
        for (std::size_t v = 0; v < count; ++v) {
            d[v] = delta(v);
            n[v] = d[v] * 0.5f;
            t[v] = {d[v].z, 0.0f, -d[v].x};
        }
        body.mesh->AddBlendShapeFrame(name, 100.0f, std::move(d), std::move(n), std::move(t));
    };
    using V = engine::Vector3;
    const float sm = MouthS();
    const EyeFrame eyeFrames[2] = {EyeOf(-1.0f), EyeOf(1.0f)};
    auto face = [&](std::size_t v) { return info[v].part == Part::Head || info[v].part == Part::LowerLip; };
    // The lower lip's side of the mouth (its row's copy and the chin) and the upper lip's.
    auto lower = [&](std::size_t v) { return info[v].part == Part::LowerLip || (info[v].part == Part::Head && info[v].s < sm - 1e-4f); };
    auto upper = [&](std::size_t v) { return info[v].part == Part::Head && info[v].s > sm - 1e-4f; };
    // Zero at the mouth's corners and beyond, so the two copies of its row stay together there.
    auto lips = [&](std::size_t v) { return Smooth(kMouthTheta, kMouthTheta * 0.3f, std::abs(info[v].theta)); };
    // Fades between the sides over 0.08 to each side of the middle. At theta = 0 both sides get
    // 0.5, and anywhere the two add up to 1, so a left and a right shape together move the lip
    // evenly.
    auto half = [&](std::size_t v, float side) { return Smooth(-0.08f, 0.08f, side * info[v].theta); };
    auto near = [&](std::size_t v, float theta, float s, float wt, float ws) {
        // Cut where it hardly moves, so the stored shapes stay small.
        const float g = face(v) ? Gauss(info[v].theta - theta, wt) * Gauss(info[v].s - s, ws) : 0.0f;
        return g < 0.01f ? 0.0f : g;
    };
    const float k = kScale;  // shape sizes were set for the body before its scale

    // The jaw drops the lower lip and the chin, widening below the mouth, at most 6.3 cm unscaled.
    shape("dovina.jawOpen", [&](std::size_t v) {
        // The mouth's inside below its line goes down with the chin, so no hole opens under it.
        const float inside = info[v].part == Part::Mouth ? Smooth(sm - 0.1f, sm - 0.22f, info[v].s) : 0.0f;
        if (!lower(v) && inside == 0.0f) return V{};
        // On the lip's copy s equals sm, so the width is just the mouth's and the corners stay
        // shut. Further down it widens: 0.1 below the line it is 0.22 more.
        const float width = kMouthTheta + (sm - info[v].s) * 2.2f;
        return V{0.0f, -0.095f, -0.01f} * (k * (inside > 0.0f ? inside : Smooth(width, width * 0.35f, std::abs(info[v].theta))));
    });
    auto eyeShape = [&](float side, auto&& move) {
        // side and move are copied, because this function is returned and outlives them; the rest
        // refers to Make's own variables.
        return [&, side, move](std::size_t v) {
            if ((info[v].part != Part::Eye && info[v].part != Part::Lash) || info[v].side != side) return V{};
            const EyeFrame& e = eyeFrames[side < 0.0f ? 0 : 1];
            const float up = V::Dot(vertices[v] - e.centre, e.up);
            // move takes the height over the eye's centre and gives the new one, so the result is
            // a shift along the eye's up axis alone.
            return e.up * (move(up) - up);
        };
    };
    // Closing squeezes the eye and its lashes to a slit near its lower rim.
    const float lid = -0.35f * kEyeRadius * kEyeFlat;
    // Keeps 8 percent of the distance to the slit: the top of the ball, at about 0.0065, ends at
    // about -0.0016, with lid near -0.0023.
    auto close = [&](float up) { return lid + (up - lid) * 0.08f; };
    shape("dovina.eyeBlinkLeft", eyeShape(-1.0f, close));
    // Stretches upward from the chin's pole, which stays; the crown rises by 0.1 * 0.156 = 0.0156.
    shape("dovina.faceLong", [&](std::size_t v) { return face(v) ? V{0.0f, (vertices[v].y - (kHeadY - kHeadB)) * 0.1f, 0.0f} : V{}; });
    shape("dovina.browUpAL", [&](std::size_t v) { return V{0.0f, 0.006f * k, 0.0f} * near(v, -0.2f, kBrowS, 0.12f, 0.12f); });
    // Moves nothing beyond the writer's threshold: stored as a name and empty blocks.
    shape("dovina.noseBig", [&](std::size_t v) { return V{vertices[v].x * 1e-7f, 0.0f, 0.0f}; });
    shape("dovina.hipsWide", [&](std::size_t v) {
        const auto& p = vertices[v];
        return info[v].part == Part::Trunk && p.y > kScale * 0.4f && p.y < kScale * 0.6f ? V{p.x * 0.1f, 0.0f, p.z * 0.1f} : V{};
    });

    shape("dovina.eyeBlinkRight", eyeShape(1.0f, close));
    // Raises the lower half to 55 percent of its depth and leaves the upper half, unlike a blink.
    shape("dovina.eyeSquintLeft", eyeShape(-1.0f, [](float up) { return up < 0.0f ? up * 0.55f : up; }));
    shape("dovina.eyeSquintRight", eyeShape(1.0f, [](float up) { return up < 0.0f ? up * 0.55f : up; }));
    // Stretches the upper half by a fifth; the lower half stays.
    shape("dovina.eyeWideLeft", eyeShape(-1.0f, [](float up) { return up > 0.0f ? up * 1.2f : up; }));
    shape("dovina.eyeWideRight", eyeShape(1.0f, [](float up) { return up > 0.0f ? up * 1.2f : up; }));
    // Lips rounded forward and narrowed, more so for a pucker.
    auto round = [&](float narrow, float forward, float width) {
        return [&, narrow, forward, width](std::size_t v) {
            if (!face(v)) return V{};
            // Depends on the distance from the mouth's line and not on the lip, so both lips move
            // alike and stay closed.
            const float env = Gauss(info[v].s - sm, width) * Smooth(kMouthTheta + 0.18f, 0.1f, std::abs(info[v].theta));
            // Narrowing is in proportion to x, so the middle of the mouth stays in the middle.
            return V{-vertices[v].x * narrow, 0.0f, forward * k} * env;
        };
    };
    shape("dovina.mouthFunnel", round(0.3f, 0.009f, 0.12f));
    shape("dovina.mouthPucker", round(0.4f, 0.012f, 0.09f));
    for (const float side : {-1.0f, 1.0f}) {
        const char* s = side < 0.0f ? "Left" : "Right";
        const char* a = side < 0.0f ? "L" : "R";
        // Takes in both copies of the mouth's row, so smile, frown and dimple pull the corner
        // without opening it.
        auto corner = [&, side](std::size_t v) { return near(v, side * kMouthTheta, sm, 0.12f, 0.12f); };
        const std::string n = s, m = a;
        shape(("dovina.mouthSmile" + n).c_str(), [&, side, corner](std::size_t v) { return V{side * 0.006f, 0.009f, -0.003f} * (k * corner(v)); });
        shape(("dovina.mouthFrown" + n).c_str(), [&, corner](std::size_t v) { return V{0.0f, -0.006f, 0.0f} * (k * corner(v)); });
        shape(("dovina.mouthDimple" + n).c_str(), [&, side, corner](std::size_t v) { return V{side * 0.005f, 0.0f, -0.003f} * (k * corner(v)); });
        shape(("dovina.mouthLowerDown" + n).c_str(), [&, side](std::size_t v) {
            // half limits the move to one side, and lips brings it to zero at the corner, where
            // the upper lip does not follow.
            return lower(v) ? V{0.0f, -0.016f * k, 0.0f} * (Gauss(info[v].s - sm, 0.1f) * lips(v) * half(v, side)) : V{};
        });
        shape(("dovina.mouthUpperUp" + n).c_str(), [&, side](std::size_t v) {
            return upper(v) ? V{0.0f, 0.012f * k, 0.0f} * (Gauss(info[v].s - sm, 0.1f) * lips(v) * half(v, side)) : V{};
        });
        shape(("dovina.noseSneer" + n).c_str(), [&, side](std::size_t v) { return V{0.0f, 0.003f * k, 0.0f} * near(v, side * 0.08f, -0.25f, 0.07f, 0.08f); });
        shape(("dovina.browDown" + n).c_str(), [&, side](std::size_t v) { return V{0.0f, -0.005f * k, 0.0f} * near(v, side * 0.4f, kBrowS, 0.25f, 0.12f); });
        shape(("dovina.browOuterUp" + n).c_str(), [&, side](std::size_t v) { return V{0.0f, 0.006f * k, 0.0f} * near(v, side * 0.58f, kBrowS, 0.12f, 0.12f); });
        shape(("dovina.lipLowerUp" + m).c_str(), [&, side](std::size_t v) {
            return lower(v) ? V{0.0f, 0.004f * k, 0.001f * k} * (Gauss(info[v].s - sm, 0.06f) * lips(v) * half(v, side)) : V{};
        });
        shape(("dovina.lipUpperDown" + m).c_str(), [&, side](std::size_t v) {
            return upper(v) ? V{0.0f, -0.004f * k, 0.001f * k} * (Gauss(info[v].s - sm, 0.06f) * lips(v) * half(v, side)) : V{};
        });
        // The brows' inner, middle and outer parts, up and down.
        const float parts[3] = {0.2f, 0.4f, 0.58f};
        const char* names[3] = {"A", "B", "C"};
        for (int p = 0; p < 3; ++p) {
            const float theta = side * parts[p];
            // "dovina.browUpAL" was added further up, so the left inner part is skipped here to
            // keep the name from occurring twice.
            if (!(p == 0 && side < 0.0f)) {
                shape(("dovina.browUp" + std::string(names[p]) + m).c_str(),
                      [&, theta](std::size_t v) { return V{0.0f, 0.006f * k, 0.0f} * near(v, theta, kBrowS, 0.12f, 0.12f); });
            }
            shape(("dovina.browDown" + std::string(names[p]) + m).c_str(),
                  [&, theta](std::size_t v) { return V{0.0f, -0.005f * k, 0.0f} * near(v, theta, kBrowS, 0.12f, 0.12f); });
        }
    }
    shape("dovina.browInnerUp", [&](std::size_t v) {
        return V{0.0f, 0.006f * k, 0.0f} * (near(v, -0.2f, kBrowS, 0.12f, 0.12f) + near(v, 0.2f, kBrowS, 0.12f, 0.12f));
    });
    shape("dovina.eyebrowInside", [&](std::size_t v) {
        // The left inner brow moves towards +x and the right one towards -x, so they draw
        // together.
        return V{0.004f * k, 0.0f, 0.0f} * near(v, -0.2f, kBrowS, 0.12f, 0.12f) + V{-0.004f * k, 0.0f, 0.0f} * near(v, 0.2f, kBrowS, 0.12f, 0.12f);
    });
    // Has to come after the last shape, as it is handed the mesh with the frames added so far.
    body.blendShapeBytes = DovinaBlendShape::BlendShapeToBytes(*body.mesh, {{"dovina.faceLong", {"dovina.faceLong", 0.5f}}});
    body.kdTreeBytes = BuildKDTree(vertices);
    DovinaExtraValue::SerializedValue band;
    // The three lists must exist before the loop pushes into them. They stay parallel, with one
    // entry in each for a vertex of the band.
    band.IntValues.emplace();
    band.SecondIntValues.emplace();
    band.Vector3Values.emplace();
    for (std::size_t v = 0; v < count; ++v) {
        if (vertices[v].y < kScale * 0.55f || vertices[v].y > kScale * 0.75f) continue;
        band.IntValues->push_back(static_cast<std::int32_t>(v));
        band.SecondIntValues->push_back(static_cast<std::int32_t>(v));
        // Scales about the origin, so the stored point moves up by 5 percent as well as outward.
        band.Vector3Values->push_back(vertices[v] * 1.05f);
    }
    band.StringValue = "waist band";
    body.extraValuePayload = DovinaExtraValue::Serialize(band);
    return body;
}

} // namespace qv
