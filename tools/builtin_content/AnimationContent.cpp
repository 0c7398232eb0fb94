/*
 * Makes animation data in code: small functions of time become joint curves, and the results leave
 * as JSON or as archive bytes. ClipBuilder samples the functions, the clip functions feed it, and
 * CharacterControllerJson gathers the clips with eight layers whose states refer to them by name.
 * The controllers for the extras and the creator are edits of that finished JSON, so a change to
 * its layer order reaches them too. Metadata and facial records are written separately and tie in
 * through shared ids such as "talk" and "wave" and through lengths in frames. No state is kept
 * between calls.
 */
#include "tools/builtin_content/AnimationContent.h"

#include <cmath>
#include <functional>
#include <numbers>
#include <string>
#include <vector>

#include "animation/AnimationUtilities.h"
#include "engine/Quaternion.h"
#include "tools/archive/AssetArchiveWriter.h"
#include "tools/builtin_content/HumanoidActor.h"

namespace qv::tools {
namespace {

using engine::Json;
using engine::Vector3;

// Frame counts in the metadata and facial records follow this rate: a 4 second clip is 120 frames
// and the 3 second wave is 90. Those counts are typed in at the calls, so a changed clip length
// needs its frames changed as well.
constexpr float kFps = 30.0f;
constexpr float kTau = 2.0f * std::numbers::pi_v<float>;
// Goes both into the state names made by StateOf and into the metadata, so the two keep naming the
// same stance.
constexpr const char* kStance = "StandingNormal";

// A clip built from Euler-angle functions of time per joint, sampled at 10 keys a second.
class ClipBuilder {
public:
    ClipBuilder(std::string name, float length, bool loop) : name_(std::move(name)), length_(length), loop_(loop) {}

    // Samples one joint over the whole clip and stores four separate curves, one for each
    // quaternion part. A call appends without looking for earlier curves of the joint, so each
    // joint should be given once per clip.
    ClipBuilder& Rotate(const std::string& bone, std::function<Vector3(float)> euler) {
        Json x = Json::array(), y = Json::array(), z = Json::array(), w = Json::array();
        // Ten intervals a second plus a closing key: 4.0 s gives 41 keys and 1.1 s gives 12. The
        // minimum of two keeps the divisor below from being zero for a very short clip.
        const int keys = std::max(2, static_cast<int>(std::lround(length_ * 10.0f)) + 1);
        for (int k = 0; k < keys; ++k) {
            // Spreads the keys evenly so that the last one lies on the clip's end. In the 1.1
            // second walk, key 1 falls at 1.1 * 1 / 11 = 0.1.
            const float t = length_ * static_cast<float>(k) / static_cast<float>(keys - 1);
            const engine::Quaternion q = engine::Quaternion::Euler(euler(t));
            x.push_back({Round(t), Round(q.x)});
            y.push_back({Round(t), Round(q.y)});
            z.push_back({Round(t), Round(q.z)});
            w.push_back({Round(t), Round(q.w)});
        }
        // The layer masks get their bone paths from the same function, so curves and masks refer
        // to a joint in the same way.
        const std::string path = HumanoidBonePath(bone);
        for (auto& [property, keysOf] : std::vector<std::pair<const char*, Json*>>{
                 {"localRotation.x", &x}, {"localRotation.y", &y}, {"localRotation.z", &z}, {"localRotation.w", &w}}) {
            curves_.push_back({{"path", path}, {"property", property}, {"keys", *keysOf}});
        }
        return *this;
    }

    // The JSON takes copies of the members, so the result outlives the temporary builder used in
    // the chained calls below.
    Json Build() const { return {{"name", name_}, {"length", length_}, {"loop", loop_}, {"curves", curves_}}; }

private:
    // Six decimals keep the text the same on every machine.
    static double Round(float v) { return std::round(static_cast<double>(v) * 1e6) / 1e6; }

    std::string name_;
    float length_;
    bool loop_;
    Json curves_ = Json::array();
};

// A sine between -1 and 1 whose phase is a fraction of a period, not an angle: with phase 0.25 it
// is already at 1 when t is 0. A looping clip closes when its length is a whole number of periods,
// because the last key then repeats the first.
float Wave(float t, float period, float phase = 0.0f) { return std::sin(kTau * (t / period + phase)); }

// Arms hang a little away from the body at rest.
Vector3 LeftArmRest(float) { return {0, 0, -6}; }
// The sign is the reverse of the left arm's, since the sides mirror each other. The ignored time
// argument gives both functions the signature that Rotate expects.
Vector3 RightArmRest(float) { return {0, 0, 6}; }

// The pose behind every EmptyState, and so what each layer has as its default. Its functions
// ignore time, so all 11 keys of a curve are equal.
Json StillClip() {
    return ClipBuilder("still", 1.0f, true)
        .Rotate("L_Shoulder_Jnt_00", LeftArmRest)
        .Rotate("R_Shoulder_Jnt_00", RightArmRest)
        .Build();
}

Json IdleClip() {
    // Every sine here has the clip's length as its period, so the loop closes. The differing
    // phases spread the movements over the cycle, and the arms sway around their resting angles of
    // -6 and 6.
    return ClipBuilder("idle", 4.0f, true)
        .Rotate("Mid_Spine_Jnt_01", [](float t) { return Vector3(1.5f * Wave(t, 4.0f), 0, 1.0f * Wave(t, 4.0f, 0.25f)); })
        .Rotate("Mid_Head_Jnt_00", [](float t) { return Vector3(2.0f * Wave(t, 4.0f, 0.5f), 4.0f * Wave(t, 4.0f, 0.1f), 0); })
        .Rotate("L_Shoulder_Jnt_00", [](float t) { return Vector3(2.0f * Wave(t, 4.0f), 0, -6.0f - 1.5f * Wave(t, 4.0f, 0.3f)); })
        .Rotate("R_Shoulder_Jnt_00", [](float t) { return Vector3(-2.0f * Wave(t, 4.0f), 0, 6.0f + 1.5f * Wave(t, 4.0f, 0.3f)); })
        .Rotate("L_Elbow_Jnt_00", [](float) { return Vector3(-8, 0, 0); })
        .Rotate("R_Elbow_Jnt_00", [](float) { return Vector3(-8, 0, 0); })
        .Build();
}

// Talking: the right hand gestures, the head nods with the phrases.
Json TalkClip(const std::string& name, float gesture) {
    // The gesture factor scales the base angles of the arms; only the left shoulder scales its
    // swing as well. For the right elbow, 1.0 gives -50 with a swing of 15, thus -65 to -35, and
    // 1.6 gives -80, thus -95 to -65. The periods of 1, 2 and 4 seconds all divide the length of
    // 4, which closes the loop.
    return ClipBuilder(name, 4.0f, true)
        .Rotate("Mid_Spine_Jnt_02", [](float t) { return Vector3(0, 3.0f * Wave(t, 4.0f), 0); })
        .Rotate("Mid_Head_Jnt_00", [](float t) { return Vector3(3.0f * Wave(t, 1.0f), 5.0f * Wave(t, 4.0f, 0.2f), 2.0f * Wave(t, 2.0f)); })
        .Rotate("R_Shoulder_Jnt_00", [gesture](float t) { return Vector3(-20.0f * gesture - 8.0f * Wave(t, 2.0f), 0, 10); })
        .Rotate("R_Elbow_Jnt_00", [gesture](float t) { return Vector3(-50.0f * gesture - 15.0f * Wave(t, 2.0f, 0.15f), 0, 0); })
        .Rotate("L_Shoulder_Jnt_00", [gesture](float t) { return Vector3(-8.0f * gesture * (1.0f + Wave(t, 4.0f)), 0, -8); })
        .Rotate("L_Elbow_Jnt_00", [gesture](float t) { return Vector3(-25.0f * gesture - 10.0f * Wave(t, 4.0f, 0.4f), 0, 0); })
        .Build();
}

Json ListenClip() {
    // Cutting off the sine's lower half makes the head nod from 4 to 8 and back during the first
    // second of every two, then rest at 4 for the other.
    return ClipBuilder("listen", 4.0f, true)
        .Rotate("Mid_Head_Jnt_00", [](float t) { return Vector3(4.0f + 4.0f * std::max(0.0f, Wave(t, 2.0f)), 0, 6); })
        .Rotate("Mid_Spine_Jnt_01", [](float t) { return Vector3(1.0f * Wave(t, 4.0f), 0, 0); })
        .Rotate("L_Shoulder_Jnt_00", LeftArmRest)
        .Rotate("R_Shoulder_Jnt_00", RightArmRest)
        .Rotate("L_Elbow_Jnt_00", [](float) { return Vector3(-12, 0, 0); })
        .Rotate("R_Elbow_Jnt_00", [](float) { return Vector3(-12, 0, 0); })
        .Build();
}

Json WalkClip() {
    // Being constexpr lets the lambdas read it without a capture. Clip length and sine period both
    // come from it, so a new value changes the pace and the loop still closes.
    constexpr float step = 1.1f;
    // The hips have opposite signs, so the legs alternate, and each shoulder swings against the
    // hip on its own side. A knee angle is 20 plus or minus 20, so it runs from 0 to 40 and never
    // bends the other way.
    return ClipBuilder("walk", step, true)
        .Rotate("L_Hip_Jnt_00", [](float t) { return Vector3(-25.0f * Wave(t, step), 0, 0); })
        .Rotate("R_Hip_Jnt_00", [](float t) { return Vector3(25.0f * Wave(t, step), 0, 0); })
        .Rotate("L_Knee_Jnt_00", [](float t) { return Vector3(20.0f + 20.0f * Wave(t, step, 0.25f), 0, 0); })
        .Rotate("R_Knee_Jnt_00", [](float t) { return Vector3(20.0f - 20.0f * Wave(t, step, 0.25f), 0, 0); })
        .Rotate("L_Shoulder_Jnt_00", [](float t) { return Vector3(18.0f * Wave(t, step), 0, -6); })
        .Rotate("R_Shoulder_Jnt_00", [](float t) { return Vector3(-18.0f * Wave(t, step), 0, 6); })
        .Rotate("Mid_Spine_Jnt_02", [](float t) { return Vector3(3, 4.0f * Wave(t, step), 0); })
        .Build();
}

// Waving with the right hand raised beside the head.
Json WaveClip() {
    return ClipBuilder("wave", 3.0f, false)
        .Rotate("R_Shoulder_Jnt_00", [](float t) {
            // A ramp up over the first half second times a ramp down over the last: t = 0.25 gives
            // 0.5 * 1, the middle gives 1 and t = 2.75 gives 1 * 0.5. It is 0 at both ends, which
            // leaves the shoulder at its resting angle of 6. The 3.0 repeats the clip's length and
            // has to change with it.
            const float up = std::min(1.0f, t / 0.5f) * std::min(1.0f, (3.0f - t) / 0.5f);
            return Vector3(-10.0f * up, 0, 6.0f + 140.0f * up);
        })
        .Rotate("R_Elbow_Jnt_00", [](float t) {
            const float up = std::min(1.0f, t / 0.5f) * std::min(1.0f, (3.0f - t) / 0.5f);
            // Sharing the arm's ramp, the elbow sweeps between 0 and 50 only while the arm is up.
            // A period of 0.6 makes five sweeps in the 3 seconds.
            return Vector3(0, 0, up * (25.0f + 25.0f * Wave(t, 0.6f)));
        })
        .Rotate("Mid_Head_Jnt_00", [](float t) { return Vector3(-3.0f * std::min(1.0f, t), 8.0f * std::min(1.0f, t), 0); })
        .Rotate("L_Shoulder_Jnt_00", LeftArmRest)
        .Build();
}

Json BreatheClip() {
    // Played by the two additive layers on top of other poses, so it moves one joint by no more
    // than 1.2 and leaves the others alone.
    return ClipBuilder("breathe", 4.0f, true)
        .Rotate("Mid_Spine_Jnt_02", [](float t) { return Vector3(-1.2f * Wave(t, 4.0f), 0, 0); })
        .Build();
}

// The gaze poses: the head turned by the look's angle.
Json LookClip(const char* name, const Vector3& head) {
    // Neck and head take 35 and 65 percent, which together make up the given angle: a turn of -45
    // becomes -15.75 and -29.25. These are the same two joints that the look layers' mask lets
    // through.
    return ClipBuilder(name, 1.0f, true)
        .Rotate("Mid_Neck_Jnt_00", [head](float) { return head * 0.35f; })
        .Rotate("Mid_Head_Jnt_00", [head](float) { return head * 0.65f; })
        .Build();
}

std::string StateOf(AnimationType type, const std::string& action, InteractionAnimationType role = InteractionAnimationType::Null,
                    bool mirror = false) {
    // Most states for metadata entries get their names here rather than as literals, so they
    // follow whatever format BuildStateInfo uses. Only the wave passes a role.
    return AnimationUtilities::BuildStateInfo(type, action, kStance, role, mirror);
}

Json State(const std::string& name, const std::string& clip) { return {{"name", name}, {"clip", clip}}; }

Json BodyStates() {
    // Several names may lead to one clip: the wave can be reached without a role, as actor and as
    // target, and the idle clip also serves the dialogue action "neutral". A new animation needs a
    // clip in CharacterControllerJson, a state here and a metadata entry with the same id.
    Json states = Json::array({State("EmptyState", "still"), State("walking", "walk"),
                               State(StateOf(AnimationType::Idle, "idle"), "idle"),
                               State(StateOf(AnimationType::Dialogue, "talk"), "talk"),
                               State(StateOf(AnimationType::Dialogue, "explain"), "explain"),
                               State(StateOf(AnimationType::Dialogue, "listen"), "listen"),
                               State(StateOf(AnimationType::Listen, "listen"), "listen"),
                               State(StateOf(AnimationType::Interaction, "wave"), "wave"),
                               State(StateOf(AnimationType::Interaction, "wave", InteractionAnimationType::Actor), "wave"),
                               State(StateOf(AnimationType::Interaction, "wave", InteractionAnimationType::Target), "wave"),
                               State(StateOf(AnimationType::Dialogue, "neutral"), "idle"),
                               State(StateOf(AnimationType::Extras, "idle"), "idle"), State("idle", "idle")});
    return states;
}

Json Meta(const std::string& id, const std::string& name, const std::string& text, AnimationType type, int frames) {
    // Describes one animation whose length is given in frames at kFps. The preview is taken
    // halfway: 120 frames give frame 60 and 90 give 45.
    return {{"ID", id},
            {"Name", name},
            {"Text", text},
            {"Enabled", true},
            {"Type", static_cast<int>(type)},
            {"StartFrame", 0},
            {"EndFrame", frames},
            {"EntryFrame", 0},
            {"ExitFrame", 0},
            {"BlendInFrames", 10},
            {"BlendOutFrames", 10},
            {"PreviewFrame", frames / 2},
            {"SilenceFrames", 0},
            {"MoodMultiplier", 1.0},
            {"MoodIntensity", 0.5},
            {"Attitude", "neutral"},
            {"Stance", kStance},
            {"TargetState", ""}};
}

// A facial record: a light smile of `smile` percent that breathes with the clip.
Json FaceRecord(const std::string& id, int role, int frames, float smile) {
    Json smileKeys = Json::array(), jaw = Json::array();
    for (int f = 0; f < frames; ++f) {
        const float t = static_cast<float>(f) / kFps;
        // The factor runs between 0.6 and 1.0, so the given percentage is the peak and not the
        // middle: 20 moves between 12 and 20.
        smileKeys.push_back(std::round(static_cast<double>(smile * (0.8f + 0.2f * Wave(t, 3.0f))) * 1000.0) / 1000.0);
        // The head joint does not turn, but it still gets one key per frame, so both channels have
        // as many keys as Length says.
        jaw.push_back({0.0, 0.0, 0.0});
    }
    return {{"ID", id},
            {"Type", 1},
            {"Stance", 1},
            {"Length", frames},
            {"DialogType", 0},
            {"InteractionType", role},
            {"RotationChannels", {{{"ChannelName", "Mid_Head_Jnt_03"}, {"CanMirror", true}, {"CanLoop", true}, {"Keys", jaw}}}},
            {"MorphChannels", {{{"ChannelName", "I"}, {"CanMirror", false}, {"CanLoop", true}, {"Keys", smileKeys}}}}};
}

} // namespace

Json CharacterControllerJson(const std::string& name) {
    Json layers = Json::array();
    // The position in this array is the layer's index. The switch below and ExtrasControllerJson
    // address layers by that number, so adding or moving a name means changing those and the
    // loop's count too.
    const char* names[] = {"Body", "UpperBody", "Spare", "LookHorizontal", "LookVertical", "AdditiveA", "AdditiveB", "Legs"};
    const Json headMask = {HumanoidBonePath("Mid_Neck_Jnt_00"), HumanoidBonePath("Mid_Head_Jnt_00")};
    Json legMask = Json::array();
    for (const char* bone : {"L_Hip_Jnt_00", "L_Knee_Jnt_00", "L_Ankle_Jnt_00", "R_Hip_Jnt_00", "R_Knee_Jnt_00", "R_Ankle_Jnt_00"}) {
        legMask.push_back(HumanoidBonePath(bone));
    }
    for (int i = 0; i < 8; ++i) {
        // Only the body layer starts with weight. The others stand at 0 and contribute nothing
        // until their weight is raised.
        Json layer = {{"name", names[i]}, {"weight", i == 0 ? 1.0 : 0.0}, {"defaultState", "EmptyState"}};
        switch (i) {
        case 0:
        case 1: layer["states"] = BodyStates(); break;
        case 3:
            layer["mask"] = headMask;
            // Three clips share one state and are placed by thresholds on LookHorizontalWeight,
            // listed in rising order. A threshold is not the clip's own angle: look_left sits at
            // 90 but turns the joints by 45 in all.
            layer["states"] = {State("EmptyState", "still"),
                               {{"name", "LookHorizontal"}, {"blendParameter", "LookHorizontalWeight"},
                                {"children", {{{"clip", "look_right"}, {"threshold", -90}}, {{"clip", "look_ahead"}, {"threshold", 0}},
                                              {{"clip", "look_left"}, {"threshold", 90}}}}}};
            break;
        case 4:
            layer["mask"] = headMask;
            // The same scheme for the second axis, with look_ahead again as the middle clip.
            layer["states"] = {State("EmptyState", "still"),
                               {{"name", "LookVertical"}, {"blendParameter", "LookVerticalWeight"},
                                {"children", {{{"clip", "look_down"}, {"threshold", -70}}, {{"clip", "look_ahead"}, {"threshold", 0}},
                                              {{"clip", "look_up"}, {"threshold", 70}}}}}};
            break;
        case 5:
        case 6:
            layer["blending"] = "additive";
            layer["states"] = {State("EmptyState", "still"), State("Breathing", "breathe")};
            break;
        case 7:
            // The walk clip also has curves for shoulders and spine; the mask keeps this layer to
            // hips, knees and ankles so that the upper body stays with the other layers.
            layer["mask"] = legMask;
            layer["states"] = {State("EmptyState", "still"), State("walking", "walk")};
            break;
        // Reached only by index 2, which offers nothing but the resting state.
        default: layer["states"] = {State("EmptyState", "still")};
        }
        layers.push_back(layer);
    }
    // Each clip is listed once and the states find it by name, so a state must name a clip from
    // this list. The look_ahead clip is shared by both gaze layers.
    return {{"name", name},
            {"parameters", {{{"name", "LookHorizontalWeight"}, {"type", "float"}}, {{"name", "LookVerticalWeight"}, {"type", "float"}}}},
            {"clips", {StillClip(), IdleClip(), TalkClip("talk", 1.0f), TalkClip("explain", 1.6f), ListenClip(), WalkClip(), WaveClip(),
                       BreatheClip(), LookClip("look_ahead", {0, 0, 0}), LookClip("look_left", {0, -45, 0}),
                       LookClip("look_right", {0, 45, 0}), LookClip("look_up", {-25, 0, 0}), LookClip("look_down", {25, 0, 0})}},
            {"layers", layers}};
}

Json AnimationMetaLists() {
    // Listening is entered twice, once as dialogue and once as its own type, which matches the two
    // listen states in BodyStates.
    return {{"type", "AnimationMetaDatabase"},
            {"dialogueDatabase", {Meta("talk", "Talking", "says", AnimationType::Dialogue, 120),
                                  Meta("explain", "Explaining", "explains", AnimationType::Dialogue, 120),
                                  Meta("listen", "Listening", "listens", AnimationType::Dialogue, 120)}},
            {"listenDatabase", {Meta("listen", "Listening", "listens", AnimationType::Listen, 120)}},
            {"idleDatabase", {Meta("idle", "Idle", "stands", AnimationType::Idle, 120)}},
            {"actionDatabase", {Meta("wave", "Wave", "waves to", AnimationType::Interaction, 90)}},
            {"ccDatabase", Json::array()},
            {"extraDatabase", {Meta("idle", "Idle", "stands", AnimationType::Extras, 120)}}};
}

Json FacialAnimationLists() {
    // The wave has two records, with interaction types 1 and 2; the others use 0. Their frame
    // counts match those in AnimationMetaLists.
    return {{"dialogueDatabase", {FaceRecord("talk", 0, 120, 20), FaceRecord("explain", 0, 120, 30), FaceRecord("listen", 0, 120, 35)}},
            {"idleDatabase", {FaceRecord("neutral", 0, 120, 25)}},
            {"ccDatabase", Json::array()},
            {"actionDatabase", {FaceRecord("wave", 1, 90, 60), FaceRecord("wave", 2, 90, 60)}},
            {"extraDatabase", {FaceRecord("idle", 0, 120, 15)}}};
}

// The extras' controller: the body layers, then the head's turn on layer 2 and its tilt on layer 3.
Json ExtrasControllerJson(const std::string& name) {
    Json controller = CharacterControllerJson(name);
    const Json all = controller["layers"];
    // Leaves out the spare, additive and leg layers by their positions in the full controller. The
    // clip list stays whole, including the breathing clip that no remaining layer plays.
    controller["layers"] = Json::array({all[0], all[1], all[3], all[4]});
    return controller;
}

// The creator's controller: the character's, with the pose its thumbnails are taken in.
Json CreatorControllerJson(const std::string& name) {
    Json controller = CharacterControllerJson(name);
    // Changes only this copy's body layer, so the other controllers do not gain the extra state.
    controller["layers"][0]["states"].push_back(State("thumbnail_pose", "still"));
    return controller;
}

Bytes ControllerArchive(const std::string& name) {
    // Any name besides these two gets the character's controller, stored under that name and
    // without an error.
    const Json controller = name == "ExtrasAnimatorController" ? ExtrasControllerJson(name)
                            : name == "CCAnimatorController"   ? CreatorControllerJson(name)
                                                               : CharacterControllerJson(name);
    return AssetArchiveWriter().AddText(name, "controller", controller.dump()).Build();
}

Bytes AnimationMetaArchive() {
    // The lists become the single component of an object, and the archive entry carries that
    // object's name.
    const Json object = {{"name", "AnimationData"}, {"components", {AnimationMetaLists()}}};
    return AssetArchiveWriter().AddText("AnimationData", "object", object.dump()).Build();
}

Bytes FacialAnimationArchive() {
    return AssetArchiveWriter().AddText("FacialAnimations", "json", FacialAnimationLists().dump()).Build();
}

} // namespace qv::tools
