/*
 * Keeps one process-wide clip that holds blend shapes at 0 and a table pairing each masked context
 * with the graph that plays it. Attach finds or makes the pair and starts the graph; Detach stops
 * the graph, destroys it and drops the pair. Both sides of a pair are weak refs, so the table
 * keeps neither alive.
 */
#include "avatar/periphery/DovinaBlendShapeMask.h"

#include "avatar/body/DovinaBaseModel.h"
#include "avatar/body/DovinaBaseModelTemplate.h"
#include "avatar/periphery/DovinaBlendShapeMaskGraph.h"
#include "avatar/context/DovinaContext.h"
#include "engine/AnimationClip.h"
#include "engine/Animator.h"
#include "engine/Object.h"
#include "engine/Ref.h"
#include "engine/Scene.h"

#include <algorithm>
#include <utility>

namespace qv {
namespace {

std::shared_ptr<engine::AnimationClip>& SharedClip() {
    static std::shared_ptr<engine::AnimationClip> clip;
    return clip;
}

using Entry = std::pair<engine::Ref<DovinaContext>, engine::Ref<DovinaBlendShapeMaskGraph>>;

std::vector<Entry>& Graphs() {
    static std::vector<Entry> graphs;
    return graphs;
}

// Drops entries of destroyed contexts before searching. That erasure can invalidate iterators from
// an earlier Find, so use each result before calling Find again.
std::vector<Entry>::iterator Find(const DovinaContext& context) {
    auto& graphs = Graphs();
    std::erase_if(graphs, [](const Entry& e) { return !e.first.Get(); });
    return std::find_if(graphs.begin(), graphs.end(), [&](const Entry& e) { return e.first.Get() == &context; });
}

} // namespace

const engine::AnimationClip* DovinaBlendShapeMask::Clip() { return SharedClip().get(); }

// The names count only on the call that makes the clip. A shape "Smile" becomes the property
// "blendShape.Smile" with a single key of 0, so its value is 0 at whatever time the graph has
// reached.
DovinaBlendShapeMaskGraph* DovinaBlendShapeMask::EnsureAnimation(engine::Animator& animator, const std::vector<std::string>& names) {
    auto& clip = SharedClip();
    if (!clip) {
        clip = std::make_shared<engine::AnimationClip>("Disable BlendShapes");
        for (const std::string& name : names) {
            engine::AnimationCurve curve;
            curve.AddKey(0.0f, 0.0f);
            // The body renderer's object below the avatar; a merged renderer, named alike, comes first.
            clip->SetCurve(DovinaBaseModelTemplate::kRendererObjectName, "blendShape." + name, std::move(curve));
        }
    }
    auto* graph = animator.GetObject().AddComponent<DovinaBlendShapeMaskGraph>();
    graph->Bind(clip);
    return graph;
}

void DovinaBlendShapeMask::Attach(DovinaContext& context) {
    auto it = Find(context);
    DovinaBlendShapeMaskGraph* graph = it != Graphs().end() ? it->second.Get() : nullptr;
    if (graph == nullptr) {
        engine::Animator* animator = context.Animator();
        // Nothing is recorded when the avatar is not ready, so a later Attach tries again from the
        // start.
        if (animator == nullptr || context.BaseModel() == nullptr) return;
        graph = EnsureAnimation(*animator, context.BaseModel()->BlendShapeNames());
        // A context whose graph was destroyed elsewhere still has its entry; reusing it keeps one
        // entry per context.
        if (it != Graphs().end()) it->second = graph;
        else Graphs().emplace_back(&context, graph);
    }
    graph->Play();
}

void DovinaBlendShapeMask::Detach(DovinaContext& context) {
    auto it = Find(context);
    if (it == Graphs().end()) return;
    // Detached from inside a frame's pass: the graph stops now and goes at the frame's end.
    if (DovinaBlendShapeMaskGraph* graph = it->second.Get()) {
        graph->Stop();
        graph->GetScene().Destroy(graph);
    }
    Graphs().erase(it);
}

DovinaBlendShapeMaskGraph* DovinaBlendShapeMask::GraphOf(const DovinaContext& context) {
    auto it = Find(context);
    return it != Graphs().end() ? it->second.Get() : nullptr;
}

} // namespace qv
