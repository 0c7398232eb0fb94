/*
 * Turns an ActorLook into a character: a fixed joint table is scaled by a Figure, simple solids
 * are set around the scaled joints and weighted to them, and the result is written as a content
 * file or handed back as bare meshes. A joint's row in the table is also its bone index in the
 * vertex weights, the bind poses and the list of bone names, so all of these have to keep one
 * order. HumanoidActorFile writes the skeleton, then the two skinned meshes; HumanoidActorParts
 * runs the same mesh builders without a file.
 */
#include "tools/builtin_content/HumanoidActor.h"

#include <algorithm>
#include <cmath>

#include "engine/Matrix4x4.h"
#include "engine/Quaternion.h"
#include "tools/builtin_content/PartMesh.h"
#include "tools/builtin_content/Textures.h"
#include "tools/qcf/QcfAssetBuilder.h"
#include "tools/qcf/QcfSceneActorFiles.h"

namespace qv::tools {
namespace {

using engine::Color;
using engine::Quaternion;
using engine::Vector3;

constexpr const char* kCharacterShader = "Quorvane/QuorvaneMobile-Character-CG";

struct Joint {
    const char* name;
    int parent;
    Vector3 position;  // in the figure's space at height 1
    Vector3 euler;     // bind rotation (world), degrees
};

// Twist, finger, toe and mouth joints carry no skin: they give the interaction rig its chains and
// the points it reaches for (the wrist hangs below the forearm's twist joint). The skeleton hangs
// under "Transform" and the feet carry the leg chain's ankle and toe joints as the own characters'
// rig has them, which is where the contact shadows look for the feet.
enum Bone {
    // Each enumerator is the row of its joint in kJoints, so a new joint goes into both at the
    // same place and after its parent. Arms and legs have to stay at LShoulder or later, because
    // Figure widens the joints from there on.
    Xform, Root, Hips, Spine, Chest, Neck, Head, Jaw, LEye, REye, LUpLid, RUpLid, LLowLid, RLowLid, Mouth,
    LShoulder, LElbow, LTwist, LWrist, LFinger, RShoulder, RElbow, RTwist, RWrist, RFinger,
    LHip, LKnee, LAnkle, LToe, RHip, RKnee, RAnkle, RToe, LLegAnkle, LLegToes, RLegAnkle, RLegToes, BoneCount
};

// The jaw's own z axis lies across the face, so the lip-sync channel's (0, 0, angle) opens the mouth.
const Joint kJoints[BoneCount] = {
    {"Transform", -1, {0, 0, 0}, {}},
    {"Mid_Root_Jnt_00", Xform, {0, 0, 0}, {}},
    {"Mid_Spine_Jnt_00", Root, {0, 0.95f, 0}, {}},
    {"Mid_Spine_Jnt_01", Hips, {0, 1.12f, 0}, {}},
    {"Mid_Spine_Jnt_02", Spine, {0, 1.30f, 0}, {}},
    {"Mid_Neck_Jnt_00", Chest, {0, 1.44f, 0}, {}},
    {"Mid_Head_Jnt_00", Neck, {0, 1.53f, 0}, {}},
    {"Mid_Head_Jnt_03", Head, {0, 1.64f, 0.0f}, {0, 90, 0}},
    {"L_Eyeball_Jnt_00", Head, {-0.037f, 1.675f, 0.0895f}, {}},
    {"R_Eyeball_Jnt_00", Head, {0.037f, 1.675f, 0.0895f}, {}},
    {"L_UpEyelid_Jnt_00", Head, {-0.037f, 1.675f, 0.0895f}, {}},
    {"R_UpEyelid_Jnt_00", Head, {0.037f, 1.675f, 0.0895f}, {}},
    {"L_LowEyelid_Jnt_00", Head, {-0.037f, 1.675f, 0.0895f}, {}},
    {"R_LowEyelid_Jnt_00", Head, {0.037f, 1.675f, 0.0895f}, {}},
    {"mouth", Head, {0, 1.606f, 0.1f}, {}},
    {"L_Shoulder_Jnt_00", Chest, {-0.19f, 1.39f, 0}, {}},
    {"L_Elbow_Jnt_00", LShoulder, {-0.22f, 1.11f, -0.01f}, {}},
    {"lowerArmTwist_L", LElbow, {-0.23f, 0.985f, 0.0f}, {}},
    {"L_Wrist_Jnt_00", LTwist, {-0.24f, 0.86f, 0.01f}, {}},
    {"L_Finger_Jnt_00", LWrist, {-0.245f, 0.76f, 0.03f}, {}},
    {"R_Shoulder_Jnt_00", Chest, {0.19f, 1.39f, 0}, {}},
    {"R_Elbow_Jnt_00", RShoulder, {0.22f, 1.11f, -0.01f}, {}},
    {"lowerArmTwist_R", RElbow, {0.23f, 0.985f, 0.0f}, {}},
    {"R_Wrist_Jnt_00", RTwist, {0.24f, 0.86f, 0.01f}, {}},
    {"R_Finger_Jnt_00", RWrist, {0.245f, 0.76f, 0.03f}, {}},
    {"L_Hip_Jnt_00", Hips, {-0.095f, 0.92f, 0}, {}},
    {"L_Knee_Jnt_00", LHip, {-0.095f, 0.50f, 0.01f}, {}},
    {"L_Ankle_Jnt_00", LKnee, {-0.095f, 0.09f, 0}, {}},
    {"L_Toe_Jnt_00", LAnkle, {-0.095f, 0.0f, 0.14f}, {}},
    {"R_Hip_Jnt_00", Hips, {0.095f, 0.92f, 0}, {}},
    {"R_Knee_Jnt_00", RHip, {0.095f, 0.50f, 0.01f}, {}},
    {"R_Ankle_Jnt_00", RKnee, {0.095f, 0.09f, 0}, {}},
    {"R_Toe_Jnt_00", RAnkle, {0.095f, 0.0f, 0.14f}, {}},
    {"L_Leg_Jnt_02", LAnkle, {-0.095f, 0.09f, 0}, {}},
    {"L_Leg_Jnt_04", LToe, {-0.095f, 0.0f, 0.14f}, {}},
    {"R_Leg_Jnt_02", RAnkle, {0.095f, 0.09f, 0}, {}},
    {"R_Leg_Jnt_04", RToe, {0.095f, 0.0f, 0.14f}, {}},
};

// Eases from 0 at the first bound to 1 at the second. The bounds may be given in descending order
// for a falling ramp: Smooth(0.05, 0.032, 0.041) is halfway and gives 0.5. Equal bounds would
// divide by zero.
float Smooth(float from, float to, float x) {
    const float t = std::clamp((x - from) / (to - from), 0.0f, 1.0f);
    return t * t * (3.0f - 2.0f * t);
}

Color Scaled(const Color& c, float f) { return {std::min(c.r * f, 1.0f), std::min(c.g * f, 1.0f), std::min(c.b * f, 1.0f), c.a}; }

// The figure's proportions: x of shoulders and hips by the build, everything by the height.
class Figure {
public:
    explicit Figure(const ActorLook& look) : look_(look) {
        // Build widens x only, and only for limb joints; height then scales all three axes. With
        // build 1.1 and height 0.9 the left shoulder moves from (-0.19, 1.39, 0) to (-0.1881,
        // 1.251, 0), while spine, head and eyes ignore build.
        for (int i = 0; i < BoneCount; ++i) {
            Vector3 p = kJoints[i].position;
            const bool wide = i >= LShoulder;
            if (wide) p.x *= look.build;
            world_[i] = p * look.height;
        }
    }
    Vector3 At(int bone) const { return world_[bone]; }
    // Applies height but not build, so callers multiply by build themselves wherever a part should
    // broaden.
    Vector3 P(float x, float y, float z) const { return Vector3(x, y, z) * look_.height; }
    float S(float v) const { return v * look_.height; }
    Vector3 Local(int bone) const {
        const int parent = kJoints[bone].parent;
        const Vector3 offset = parent < 0 ? world_[bone] : world_[bone] - world_[parent];
        // The offset between two joints is in world axes. Under a rotated parent it has to be
        // expressed in that parent's axes, or the child would land elsewhere once the parent's
        // rotation is applied to it.
        if (parent >= 0 && kJoints[parent].euler.SqrMagnitude() > 0.0f) {
            return Quaternion::Inverse(Quaternion::Euler(kJoints[parent].euler)) * offset;
        }
        return offset;
    }
    Vector3 LocalEuler(int bone) const { return kJoints[bone].euler; }
    std::vector<engine::Matrix4x4> Bindposes() const {
        std::vector<engine::Matrix4x4> out;
        for (int i = 0; i < BoneCount; ++i) {
            // The inverse of the joint's world matrix, with unit scale because height is already
            // in the positions. The vertices are built in the same space, so a skeleton standing
            // in its bind pose leaves them where they were placed.
            out.push_back(engine::Matrix4x4::TRS(world_[i], Quaternion::Euler(kJoints[i].euler), Vector3::One()).Inverse());
        }
        return out;
    }

private:
    // Held by reference: the look has to outlive the figure and also the lambdas that copy the
    // figure.
    const ActorLook& look_;
    Vector3 world_[BoneCount];
};

// The colour goes on the vertices, while the last three arguments pick the square of the texture
// the part uses. With origin 0.5 and size 0.5, a part's own coordinate 0.5 becomes 0.75.
PartMesh::Look Paint(const Color& c, float u0 = 0.0f, float v0 = 0.0f, float size = 1.0f) {
    return {PartMesh::Plain(c), {u0, v0}, {size, size}};
}

// The spine's three joints blended by height.
PartMesh::Weigher SpineWeights(const Figure& f) {
    // Only the three heights are copied into the lambda, so the weigher does not need the figure
    // afterwards. At height 1 they are 0.95, 1.12 and 1.30: a vertex at 1.21 gets half Spine and
    // half Chest, and one above 1.30 follows Chest alone.
    const float y1 = f.At(Hips).y, y2 = f.At(Spine).y, y3 = f.At(Chest).y;
    return [=](const Vector3& p) {
        if (p.y <= y1 + 0.04f) return engine::BoneWeight{1, 0, 0, 0, Hips, 0, 0, 0};
        if (p.y < y2) {
            const float w = Smooth(y1 + 0.04f, y2, p.y);
            return engine::BoneWeight{1 - w, w, 0, 0, Hips, Spine, 0, 0};
        }
        const float w = Smooth(y2, y3, p.y);
        return engine::BoneWeight{1 - w, w, 0, 0, Spine, Chest, 0, 0};
    };
}

engine::Mesh BodyMesh(const ActorLook& look, const Figure& f) {
    PartMesh m;
    const Vector3 depth = Vector3::Forward();
    const float b = look.build;
    // The four kinds of surface share one texture, a quarter each: shirt and trousers in the lower
    // half, skin and shoes in the upper half.
    const PartMesh::Look shirt = Paint(look.shirt, 0.0f, 0.0f, 0.5f);
    const PartMesh::Look trousers = Paint(look.trousers, 0.5f, 0.0f, 0.5f);
    const PartMesh::Look skin = Paint(look.skin, 0.0f, 0.5f, 0.5f);
    const PartMesh::Look shoes = Paint(look.shoes, 0.5f, 0.5f, 0.5f);

    // Torso, pelvis and shoulders.
    m.AddTube(f.P(0, 1.02f, 0), f.P(0, 1.32f, 0), f.S(0.15f * b), f.S(0.16f * b), 0.62f, depth, 14, 18, shirt, SpineWeights(f));
    if (look.skirt) {
        // The skirt takes the place of the pelvis solid. It hangs on Hips alone, so moving the
        // legs does not deform it.
        m.AddTube(f.P(0, 1.02f, 0), f.P(0, 0.52f, 0), f.S(0.155f * b), f.S(0.25f * b), 0.78f, depth, 10, 20,
                  Paint(look.trousers, 0.5f, 0.0f, 0.5f), PartMesh::OnBone(Hips), false);
    } else {
        m.AddEllipsoid(f.P(0, 0.92f, 0), Vector3(0.157f * b, 0.11f, 0.1f) * look.height, Quaternion::Identity(), 10, 18,
                       trousers, PartMesh::OnBone(Hips));
    }
    for (int side : {LShoulder, RShoulder}) {
        // The solid sits 0.02 from the joint towards the middle of the body. Its weight passes
        // from Chest to the shoulder between 50% and 95% of the way, so a moving arm stretches it
        // instead of pulling it off the torso.
        m.AddEllipsoid(f.At(side) + f.P(side == LShoulder ? 0.02f : -0.02f, 0.0f, 0), Vector3(0.07f, 0.06f, 0.065f) * look.height,
                       Quaternion::Identity(), 8, 12, shirt, PartMesh::Between(Chest, side, f.At(Chest), f.At(side), 0.5f, 0.95f));
    }
    // Arms and hands.
    for (int side : {0, 1}) {
        const int shoulder = side ? RShoulder : LShoulder, elbow = side ? RElbow : LElbow, wrist = side ? RWrist : LWrist;
        // The blend range runs past the joint: at the elbow itself the ramp is at 0.8 of its way
        // and the elbow bone already has a weight of 0.896. The forearm starts there wholly on
        // that bone, so both tubes bend nearly together.
        m.AddTube(f.At(shoulder), f.At(elbow), f.S(0.052f), f.S(0.045f), 1.0f, depth, 10, 12, shirt,
                  PartMesh::Between(shoulder, elbow, f.At(shoulder), f.At(elbow), 0.8f, 1.05f));
        m.AddTube(f.At(elbow), f.At(wrist), f.S(0.044f), f.S(0.034f), 1.0f, depth, 10, 12, look.longSleeves ? shirt : skin,
                  PartMesh::Between(elbow, wrist, f.At(elbow), f.At(wrist), 0.85f, 1.05f));
        const float out = side ? 0.005f : -0.005f;
        m.AddEllipsoid(f.At(wrist) + f.P(out, -0.075f, 0.005f), Vector3(0.026f, 0.07f, 0.036f) * look.height,
                       Quaternion::Identity(), 8, 10, skin, PartMesh::OnBone(wrist));
        m.AddEllipsoid(f.At(wrist) + f.P(out, -0.05f, 0.035f), Vector3(0.013f, 0.035f, 0.013f) * look.height,
                       Quaternion::Euler(-20, 0, 0), 6, 8, skin, PartMesh::OnBone(wrist));
    }
    // Neck.
    m.AddTube(f.P(0, 1.42f, 0), f.P(0, 1.56f, 0.0f), f.S(0.052f), f.S(0.05f), 0.95f, depth, 8, 12, skin,
              PartMesh::Between(Neck, Head, f.At(Neck), f.At(Head), 0.6f, 1.0f));
    // Legs and shoes.
    for (int side : {0, 1}) {
        const int hip = side ? RHip : LHip, knee = side ? RKnee : LKnee, ankle = side ? RAnkle : LAnkle;
        const PartMesh::Look legs = look.skirt ? skin : trousers;
        m.AddTube(f.At(hip), f.At(knee), f.S(0.078f * b), f.S(0.058f), 1.0f, depth, 12, 14, legs,
                  PartMesh::Between(hip, knee, f.At(hip), f.At(knee), 0.8f, 1.05f));
        m.AddTube(f.At(knee), f.At(ankle), f.S(0.056f), f.S(0.04f), 1.0f, depth, 12, 14, legs,
                  PartMesh::Between(knee, ankle, f.At(knee), f.At(ankle), 0.85f, 1.05f));
        // At height 1 the underside lies at 0.09 - 0.05 - 0.042 = -0.002, about at the ground. The
        // shoe follows the ankle alone, so turning the toe joint does not bend it.
        m.AddEllipsoid(f.At(ankle) + f.P(0, -0.05f, 0.045f), Vector3(0.05f, 0.042f, 0.115f) * look.height,
                       Quaternion::Identity(), 8, 14, shoes, PartMesh::OnBone(ankle));
    }
    return m.Build(look.id + "_Body", f.Bindposes());
}

engine::Mesh HeadMesh(const ActorLook& look, const Figure& f) {
    PartMesh m;
    const Vector3 headCentre = f.P(0, 1.655f, 0.005f);
    const Vector3 headRadii = Vector3(0.095f, 0.113f, 0.103f) * look.height;
    const float mouthY = f.S(1.606f);
    const Color mouthColour = Scaled(look.lips, 0.35f);

    // The face: the chin and lower lip follow the jaw; a dark band between the lips opens with it.
    PartMesh::Look face;
    face.uvOrigin = {0, 0};
    face.uvSize = {1, 1};
    // Positions are divided by height so that the limits fit a figure of any size. Colours are set
    // per vertex, so the dark band needs rows of vertices inside it: 30 rings put two rows at
    // +0.003 and -0.0075 from the mouth line, while 10 rings would put the nearest at +0.014 and
    // -0.017 and the band would vanish.
    face.paint = [=](const Vector3& p, const Vector3&) {
        const float x = std::abs(p.x) / look.height, y = p.y / look.height - 1.606f, z = p.z / look.height;
        if (z > 0.06f && x < 0.032f && std::abs(y) < 0.009f) return mouthColour;
        if (z > 0.05f && std::abs(x) > 0.045f && std::abs(x) < 0.07f && y > 0.015f && y < 0.04f) {
            return Scaled(look.skin, 0.97f + 0.02f * std::cos(x * 90.0f));  // cheeks
        }
        return look.skin;
    };
    const auto jawWeights = [=](const Vector3& p) {
        // The first ramp grows downwards across the mouth line, the second from the back of the
        // head to the front. The row of vertices just above the line stays on Head and the front
        // of the row below goes fully to Jaw, so the dark faces between them stretch when the jaw
        // turns.
        const float weight = Smooth(mouthY + f.S(0.002f), mouthY - f.S(0.004f), p.y) * Smooth(f.S(-0.01f), f.S(0.05f), p.z);
        if (weight <= 0.0f) return engine::BoneWeight{1, 0, 0, 0, Head, 0, 0, 0};
        return engine::BoneWeight{1 - weight, weight, 0, 0, Head, Jaw, 0, 0};
    };
    m.AddEllipsoid(headCentre, headRadii, Quaternion::Identity(), 30, 36, face, jawWeights);

    // The chin and jaw line, on the jaw.
    m.AddEllipsoid(f.P(0, 1.578f, 0.03f), Vector3(0.072f, 0.05f, 0.068f) * look.height, Quaternion::Identity(), 14, 20,
                   Paint(look.skin, 0.0f, 0.0f, 0.25f), PartMesh::OnBone(Jaw));
    // Lips.
    const PartMesh::Look lips = Paint(look.lips, 0.0f, 0.0f, 0.25f);
    // At rest the lips overlap: the upper one reaches down to 1.605, the lower one up to 1.608.
    // They sit on different bones, so they part as the jaw opens.
    m.AddEllipsoid(f.P(0, 1.6115f, 0.0965f), Vector3(0.03f, 0.0065f, 0.011f) * look.height, Quaternion::Identity(), 8, 16,
                   lips, PartMesh::OnBone(Head));
    m.AddEllipsoid(f.P(0, 1.6005f, 0.0955f), Vector3(0.028f, 0.0075f, 0.011f) * look.height, Quaternion::Identity(), 8, 16,
                   lips, PartMesh::OnBone(Jaw));
    // Nose, ears and brows.
    const PartMesh::Look skin = Paint(Scaled(look.skin, 0.96f), 0.0f, 0.0f, 0.25f);
    m.AddEllipsoid(f.P(0, 1.642f, 0.104f), Vector3(0.013f, 0.027f, 0.02f) * look.height, Quaternion::Euler(-15, 0, 0), 8, 12,
                   skin, PartMesh::OnBone(Head));
    for (float side : {-1.0f, 1.0f}) {
        m.AddEllipsoid(f.P(0.094f * side, 1.655f, 0.0f), Vector3(0.014f, 0.03f, 0.02f) * look.height, Quaternion::Identity(), 6,
                       10, skin, PartMesh::OnBone(Head));
        m.AddEllipsoid(f.P(0.037f * side, 1.703f, 0.095f), Vector3(0.022f, 0.0045f, 0.008f) * look.height,
                       Quaternion::Euler(0, 0, -8.0f * side), 6, 10, Paint(look.hair, 0.0f, 0.0f, 0.25f), PartMesh::OnBone(Head));
    }
    // Eyes on their joints: white, iris and pupil around the forward pole.
    for (int eye : {LEye, REye}) {
        PartMesh::Look ball;
        ball.uvSize = {0.25f, 0.25f};
        ball.paint = PartMesh::EyeBall(look.iris);
        // The quarter turn puts a pole of the rings on the forward axis, which gives pupil and
        // iris round edges. With 12 rings the rows are 15 degrees apart: the pole and the first
        // row take the pupil's colour, the second the iris, and the white begins at the third.
        m.AddEllipsoid(f.At(eye), Vector3(0.0175f, 0.0175f, 0.0175f) * look.height, Quaternion::Euler(90, 0, 0), 12, 16, ball,
                       PartMesh::OnBone(eye));
    }
    // Hair: a cap over the crown and the back of the head, and for long hair a fall to the shoulders.
    const PartMesh::Look hair = Paint(look.hair, 0.5f, 0.5f, 0.5f);
    const float crown = f.S(look.longHair ? 1.695f : 1.707f);
    // The cap is the head's own shape made 7% larger, so the kept part lies outside the skin. The
    // test drops the faces in front of the face and below the hairline; without it the cap would
    // cover the whole head.
    m.AddEllipsoid(headCentre + f.P(0, 0.008f, -0.006f), headRadii * 1.07f, Quaternion::Identity(), 24, 32, hair,
                   PartMesh::OnBone(Head), [=](const Vector3& p) {
                       return p.y > crown || (p.z < f.S(0.03f) && p.y > f.S(1.625f)) ||
                              (p.z < f.S(0.06f) && std::abs(p.x) > f.S(0.07f) && p.y > f.S(1.66f));
                   });
    if (look.longHair) {
        m.AddTube(f.P(0, 1.70f, -0.035f), f.P(0, 1.43f, -0.055f), f.S(0.1f), f.S(0.115f), 0.55f, Vector3::Forward(), 12, 20,
                  hair, PartMesh::Between(Head, Neck, f.P(0, 1.70f, 0), f.P(0, 1.43f, 0), 0.6f, 1.0f));
    }
    // No solid may be added after this call. The shapes below take their deltas from the builder's
    // vertices, which have to match the built mesh in number and order.
    engine::Mesh mesh = m.Build(look.id + "_Head", f.Bindposes());

    // Mouth shapes of the lip-sync channels, on the lips and the band between them.
    const auto mouth = [&](const Vector3& p) {
        // A mask that limits the shapes to the mouth: 1 within 0.032 across and 0.01 up or down
        // from its centre, fading to 0 at 0.05 and 0.025. Without it the shapes would move the
        // whole head.
        const float x = p.x / look.height, y = p.y / look.height - 1.606f, z = p.z / look.height;
        if (z < 0.075f) return 0.0f;
        return Smooth(0.05f, 0.032f, std::abs(x)) * Smooth(0.025f, 0.01f, std::abs(y));
    };
    auto shape = [&](const char* name, auto delta) {
        // The deltas are written for height 1, so they are masked first and then scaled by height.
        // The frame at 100 holds the full shape.
        mesh.AddBlendShapeFrame(name, 100.0f, m.Deltas([&](const Vector3& p) { return delta(p) * mouth(p) * look.height; }));
    };
    const float lipLine = mouthY;
    // The shift grows with the distance from the middle: at x = 0.02 the lip moves 0.007 inwards,
    // and the next shape moves the same point 0.006 outwards.
    shape("Corner_In", [&](const Vector3& p) { return Vector3(-p.x / look.height * 0.35f, 0, 0.004f); });
    shape("I", [&](const Vector3& p) { return Vector3(p.x / look.height * 0.3f, 0.002f, -0.001f); });
    // The face rig drives these two with negative weights (as the avatar bindings' -1 say): their
    // full shapes move the other way.
    shape("Lip_UpperUp", [&](const Vector3& p) { return Vector3(0, p.y > lipLine ? -0.006f : 0.0f, -0.001f); });
    shape("Lip_UpperDown", [&](const Vector3& p) { return Vector3(0, p.y > lipLine ? -0.003f : 0.0f, 0); });
    shape("Lip_LowerUp", [&](const Vector3& p) { return Vector3(0, p.y < lipLine ? 0.003f : 0.0f, 0); });
    // The counterpart of Lip_UpperUp for the lower lip: the full shape lifts it by 0.006, so a
    // weight of -100 lowers it by as much.
    shape("Lip_LowerDown", [&](const Vector3& p) { return Vector3(0, p.y < lipLine ? 0.006f : 0.0f, -0.001f); });
    return mesh;
}

SerializedMaterial CharacterMaterial(const std::string& name, std::uint32_t textureID) {
    SerializedMaterial material;
    material.DisplayName = name;
    material.ShaderName = SerializedShaderName{kCharacterShader, std::nullopt};
    material.MaterialProperties = std::vector<SerializedMaterial::Property>{
        {"_Color", QcfAssetBuilder::ColorProperty(1, 1, 1, 1)},
        {"_MainTex", QcfAssetBuilder::TextureProperty(textureID)},
    };
    return material;
}

void AddSkinned(QcfContentBuilder& b, QcfAssetBuilder& a, QcfContentBuilder::Handle object, const engine::Mesh& mesh,
                const std::string& materialName, const Texture& texture) {
    QcfAssetBuilder::SkinnedMeshInfo info;
    info.bones = HumanoidBoneNames();
    info.rootBone = kJoints[Root].name;
    info.quality = 2;
    info.blendShapeWeights.assign(static_cast<std::size_t>(mesh.BlendShapeCount()), 0.0f);
    const auto skinned = a.AddSkinnedMesh(object, mesh, info);
    const auto material = a.AddMaterial(skinned, CharacterMaterial(materialName, 0));
    const auto tex = a.AddTexture(material, texture.width, texture.height, 2, texture.rgba);
    // The texture is added under the material, so its id is known only once the material exists.
    // The material therefore goes in with texture id 0 first and is written again here with the
    // real id.
    a.SetMaterial(material, CharacterMaterial(materialName, b.IdOf(tex)));
    a.SetJson(skinned, "materialID", b.IdOf(material));
}

} // namespace

const std::vector<std::string>& HumanoidBoneNames() {
    static const std::vector<std::string> names = [] {
        std::vector<std::string> out;
        for (const Joint& j : kJoints) out.emplace_back(j.name);
        return out;
    }();
    return names;
}

const std::vector<HumanoidJoint>& HumanoidJoints() {
    static const std::vector<HumanoidJoint> joints = [] {
        std::vector<HumanoidJoint> out;
        for (const Joint& j : kJoints) out.push_back({j.name, j.parent, j.position, j.euler});
        return out;
    }();
    return joints;
}

std::vector<HumanoidJoint> HumanoidJointsFor(const ActorLook& look) {
    const Figure figure(look);
    std::vector<HumanoidJoint> out;
    // Positions follow the look, but the rotations come straight from the table, as height and
    // build do not turn a joint.
    for (int i = 0; i < BoneCount; ++i) out.push_back({kJoints[i].name, kJoints[i].parent, figure.At(i), kJoints[i].euler});
    return out;
}

// Climbs the parent rows and puts each name in front: "Mid_Spine_Jnt_00" gives
// "Transform/Mid_Root_Jnt_00/Mid_Spine_Jnt_00". A name that is not a joint comes back unchanged,
// which suits objects directly below the main one, such as "Body".
std::string HumanoidBonePath(const std::string& bone) {
    for (int i = 0; i < BoneCount; ++i) {
        if (bone != kJoints[i].name) continue;
        std::string path = kJoints[i].name;
        for (int p = kJoints[i].parent; p >= 0; p = kJoints[p].parent) path = std::string(kJoints[p].name) + "/" + path;
        return path;
    }
    return bone;
}

engine::Json HumanoidActorMeta(const ActorLook& look) {
    engine::Json meta = {{"General", {{"ID", look.id}, {"DisplayName", look.displayName}, {"gender", look.gender}}}};
    // An extra gets no voice entry, so the look's voice has no effect on it.
    if (look.extra) {
        meta["IsExtra"] = true;
        meta["ExtraBias"] = {{"x", 0.5}, {"y", 0.5}};
    } else {
        meta["Voice"] = {{"voice", look.voice},
                         {"properties", {{"pitch", 0}, {"bass", 0}, {"treble", 0}, {"overdrive", 0}, {"gain", 0}, {"effects", engine::Json::array()}}}};
    }
    return meta;
}

Bytes HumanoidActorFile(const ActorLook& look) {
    const Figure figure(look);
    QcfContentBuilder b(QCFfileType::Actor);
    QcfAssetBuilder a(b);
    const auto main = b.AddObject(b.Root(), look.id);
    b.AddTransform(main, {}, {}, Vector3::One(), look.id);
    AddBundleVersion(b, main, VersionStamp{1, 0, 0, "built-in", 2024, 1, 1, 0, 0});
    b.AddPrimitive(b.AddScript(main, "ActorMeta"), "Data", HumanoidActorMeta(look).dump());
    b.AddPrimitive(b.AddScript(main, "AdditiveAnimationMeta"), "AnimationType", std::string("Breathing"));
    const auto animator = a.AddAnimator(main, false, 0);
    a.SetJson(animator, "avatarReferenceID", b.IdOf(a.AddAvatarReference(animator, "QuorvaneHumanoid")));
    // An extra idles and turns its head by itself in the background of a scene.
    if (look.extra) b.AddScript(main, "AnimatedExtra");

    // The skeleton under the main object, parents first.
    std::vector<QcfContentBuilder::Handle> joints(BoneCount);
    // One pass is enough because a parent's row comes before its children's, so the parent's
    // handle is already filled in.
    for (int i = 0; i < BoneCount; ++i) {
        const int parent = kJoints[i].parent;
        joints[static_cast<std::size_t>(i)] = b.AddObject(parent < 0 ? main : joints[static_cast<std::size_t>(parent)], kJoints[i].name);
        // Subtracting the angles gives the local rotation here because the table's joints with
        // children are all unrotated. The jaw, under an unrotated head, keeps its (0, 90, 0).
        const Vector3 euler = parent >= 0 ? kJoints[i].euler - kJoints[parent].euler : kJoints[i].euler;
        b.AddTransform(joints[static_cast<std::size_t>(i)], figure.Local(i), euler, Vector3::One(), kJoints[i].name);
    }

    // Both mesh objects stay at the origin without rotation or scale, because their vertices are
    // already in the figure's space.
    const auto body = b.AddObject(main, "Body");
    b.AddTransform(body, {}, {}, Vector3::One(), "Body");
    AddSkinned(b, a, body, BodyMesh(look, figure), look.id + "_Clothes", ClothTexture(look.id));
    const auto head = b.AddObject(main, "BaseHead");
    b.AddTransform(head, {}, {}, Vector3::One(), "BaseHead");
    AddSkinned(b, a, head, HeadMesh(look, figure), look.id + "_Skin", SkinTexture(look.id));
    return b.Build();
}

// Uses the same builders and the same texture call as the file, so bone indices, blend shapes and
// cloth match the written actor. The head's texture is not part of the result.
HumanoidParts HumanoidActorParts(const ActorLook& look) {
    const Figure figure(look);
    HumanoidParts parts{BodyMesh(look, figure), HeadMesh(look, figure)};
    const Texture cloth = ClothTexture(look.id);
    parts.textureWidth = cloth.width;
    parts.textureHeight = cloth.height;
    parts.bodyTexture = cloth.rgba;
    return parts;
}

} // namespace qv::tools
