#include "tools/dovina_body/SyntheticDovinaBody.h"

#include "avatar/DovinaBlendShape.h"
#include "avatar/DovinaExtraValue.h"
#include "avatar/FastKDTree.h"
#include "engine/Mesh.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <numeric>

namespace qv {

namespace {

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

float Radius(float t) {
    // Feet to crown: legs, hips, waist, chest, neck, head.
    const float body = 0.12f + 0.05f * std::sin(t * 3.14159265f * 1.6f);
    if (t > 0.86f) return kScale * (0.02f + 0.1f * std::sin((t - 0.86f) / 0.14f * 3.14159265f));
    if (t > 0.8f) return kScale * 0.05f;
    return kScale * body;
}

} // namespace

std::shared_ptr<engine::Mesh> SyntheticDovinaBody::MakeMesh() {
    auto mesh = std::make_shared<engine::Mesh>("body");
    std::vector<engine::Vector3> vertices, normals;
    for (int r = 0; r < kRings; ++r) {
        const float t = static_cast<float>(r) / (kRings - 1);
        for (int s = 0; s < kSegments; ++s) {
            const float a = static_cast<float>(s) / kSegments * 6.2831853f;
            const float radius = Radius(t);
            vertices.push_back({radius * std::cos(a), t * kHeight, radius * std::sin(a)});
            normals.push_back({std::cos(a), 0.0f, std::sin(a)});
        }
    }
    std::vector<std::uint32_t> triangles;
    for (int r = 0; r + 1 < kRings; ++r) {
        for (int s = 0; s < kSegments; ++s) {
            const auto a = static_cast<std::uint32_t>(r * kSegments + s), b = static_cast<std::uint32_t>(r * kSegments + (s + 1) % kSegments);
            triangles.insert(triangles.end(), {a, a + kSegments, b, b, a + kSegments, b + kSegments});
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
                vertices.push_back({x, kArmHeight + kArmRadius * (side > 0 ? n : c), kArmRadius * (side > 0 ? c : n)});
                normals.push_back({0.0f, side > 0 ? n : c, side > 0 ? c : n});
            }
        }
        for (int r = 0; r + 1 < kArmRings; ++r) {
            for (int s = 0; s < kArmSegments; ++s) {
                const auto a = first + static_cast<std::uint32_t>(r * kArmSegments + s);
                const auto b = first + static_cast<std::uint32_t>(r * kArmSegments + (s + 1) % kArmSegments);
                triangles.insert(triangles.end(), {a, a + kArmSegments, b, b, a + kArmSegments, b + kArmSegments});
            }
        }
    }
    mesh->SetVertices(std::move(vertices));
    mesh->SetNormals(std::move(normals));
    mesh->SetTriangles(std::move(triangles));
    return mesh;
}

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
        const int axis = size.x >= size.y && size.x >= size.z ? 0 : size.y >= size.z ? 1 : 2;
        const int mid = (begin + end) / 2;
        std::nth_element(order.begin() + begin, order.begin() + mid, order.begin() + end, [&](int a, int b) {
            const float ca = axisOf(points[static_cast<std::size_t>(a)], axis), cb = axisOf(points[static_cast<std::size_t>(b)], axis);
            return ca < cb || (ca == cb && a < b);
        });
        const int self = static_cast<int>(records.size());
        const int vertex = order[static_cast<std::size_t>(mid)];
        records.push_back({points[static_cast<std::size_t>(vertex)], static_cast<std::uint16_t>(vertex), static_cast<std::uint8_t>(axis), -1, -1});
        // Points on the pivot's plane may lie on either side; the search looks at both when needed.
        const int left = build(begin, mid);
        const int right = build(mid + 1, end);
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
        int parent = static_cast<int>(i) - 1;
        if (name.ends_with("_scale")) parent = indexOf(name.substr(0, name.size() - 6));
        for (const auto& [child, named] : kParents) {
            if (name == child) parent = indexOf(named);
        }
        body.boneParents.push_back(parent);
    }

    body.mesh = MakeMesh();
    const auto& vertices = body.mesh->Vertices();
    const std::size_t count = vertices.size();
    auto shape = [&](const char* name, auto&& delta) {
        std::vector<engine::Vector3> d(count), n(count), t(count);
        for (std::size_t v = 0; v < count; ++v) {
            d[v] = delta(vertices[v]);
            n[v] = d[v] * 0.5f;
            t[v] = {d[v].z, 0.0f, -d[v].x};
        }
        body.mesh->AddBlendShapeFrame(name, 100.0f, std::move(d), std::move(n), std::move(t));
    };
    const float headBase = 0.86f * kHeight;
    shape("dovina.jawOpen", [&](const engine::Vector3& p) {
        return p.y > headBase && p.y < headBase + kScale * 0.08f && p.z > 0.0f ? engine::Vector3{0.0f, -0.02f, 0.005f} * kScale : engine::Vector3{};
    });
    shape("dovina.eyeBlinkLeft", [&](const engine::Vector3& p) {
        return p.y > headBase + kScale * 0.1f && p.y < headBase + kScale * 0.16f && p.x > kScale * 0.02f && p.z > 0.0f ? engine::Vector3{0.0f, -0.004f * kScale, 0.0f}
                                                                                          : engine::Vector3{};
    });
    shape("dovina.faceLong", [&](const engine::Vector3& p) {
        return p.y > headBase ? engine::Vector3{0.0f, (p.y - headBase) * 0.1f, 0.0f} : engine::Vector3{};
    });
    shape("dovina.browUpAL", [&](const engine::Vector3& p) {
        return p.y > headBase + kScale * 0.16f && p.x > 0.0f ? engine::Vector3{0.0f, 0.003f * kScale, 0.0f} : engine::Vector3{};
    });
    // Moves nothing beyond the writer's threshold: stored as a name and empty blocks.
    shape("dovina.noseBig", [&](const engine::Vector3& p) { return engine::Vector3{p.x * 1e-7f, 0.0f, 0.0f}; });
    shape("dovina.hipsWide", [&](const engine::Vector3& p) {
        return p.y > kScale * 0.4f && p.y < kScale * 0.6f ? engine::Vector3{p.x * 0.1f, 0.0f, p.z * 0.1f} : engine::Vector3{};
    });
    body.blendShapeBytes = DovinaBlendShape::BlendShapeToBytes(*body.mesh, {{"dovina.faceLong", {"dovina.faceLong", 0.5f}}});
    body.kdTreeBytes = BuildKDTree(vertices);
    DovinaExtraValue::SerializedValue band;
    band.IntValues.emplace();
    band.SecondIntValues.emplace();
    band.Vector3Values.emplace();
    for (std::size_t v = 0; v < count; ++v) {
        if (vertices[v].y < kScale * 0.55f || vertices[v].y > kScale * 0.75f) continue;
        band.IntValues->push_back(static_cast<std::int32_t>(v));
        band.SecondIntValues->push_back(static_cast<std::int32_t>(v));
        band.Vector3Values->push_back(vertices[v] * 1.05f);
    }
    band.StringValue = "waist band";
    body.extraValuePayload = DovinaExtraValue::Serialize(band);
    return body;
}

} // namespace qv
