/*
 * Finds objects by name below a start object, reads and swaps meshes, sets layers, and ties loaded
 * assets to scene objects. The name searches share Matching, which walks the active hierarchy and
 * tests lower-cased names. Assets are tied through DovinaAssetDependency components, which
 * RemoveAllAssetDependency destroys at once or from a routine after a delay.
 */
#include "avatarclient/helpers/SceneObjectExtensions.h"

#include "avatarclient/requests/DovinaAssetDependency.h"
#include "avatarclient/requests/DovinaRoutineRunner.h"
#include "engine/LayerMask.h"
#include "engine/Object.h"
#include "engine/Renderer.h"
#include "engine/Routine.h"
#include "engine/Scene.h"
#include "engine/Texture.h"
#include "engine/Time.h"
#include "engine/Transform.h"

#include <stdexcept>
#include <string>

namespace qv {
namespace {

// Ordinal, ASCII letters only, whatever the length.
std::string Lower(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return out;
}

// Depth first, the start included, as the engine walks components in children: inactive ones
// and what is below them are left out.
void Walk(engine::Transform& t, std::vector<engine::Transform*>& out) {
    // An inactive start object gives an empty list, so the searches that must return something
    // throw.
    if (!t.GetObject().ActiveInHierarchy()) return;
    out.push_back(&t);
    for (engine::Transform* child : t.Children()) Walk(*child, out);
}

// The test receives names already in lower case, so callers must lower the wanted text too or
// capitals in it would never match. Results keep the walk's order, parents before their children.
template <class Test>
std::vector<engine::Transform*> Matching(engine::Object& sceneObject, Test test) {
    std::vector<engine::Transform*> all;
    Walk(sceneObject.GetTransform(), all);
    std::vector<engine::Transform*> found;
    for (engine::Transform* t : all) {
        if (test(Lower(t->Name()))) found.push_back(t);
    }
    return found;
}

// The list is taken by value because the routine outlives the call that started it; a reference
// would dangle after the first wait. Time is real time, measured from the routine's first step.
engine::Routine DestroyAfter(std::vector<engine::Ref<DovinaAssetDependency>> dependencies, double seconds) {
    const double until = engine::Time::RealtimeSinceStartup() + seconds;
    while (engine::Time::RealtimeSinceStartup() < until) co_await engine::NextFrame{};
    for (const auto& dependency : dependencies) {
        // A component destroyed during the wait gives null here and is skipped.
        if (auto* live = dependency.Get()) live->GetScene().Destroy(live);
    }
}

} // namespace

// Returns the first match in walk order, which can be the start object itself: "head" finds
// "Head". Throws std::logic_error when nothing active has the name.
engine::Transform& SceneObjectExtensions::GetComponentInChildren(engine::Object& sceneObject, std::string_view name) {
    const std::string wanted = Lower(name);
    const auto found = Matching(sceneObject, [&](const std::string& n) { return n == wanted; });
    if (found.empty()) throw std::logic_error("no child is named " + std::string(name));
    return *found.front();
}

// An empty name matches every active object, as every string ends with the empty one. The same
// holds for the search by start.
std::vector<engine::Transform*> SceneObjectExtensions::GetComponentInChildrensEndsWith(engine::Object& sceneObject, std::string_view name) {
    const std::string wanted = Lower(name);
    return Matching(sceneObject, [&](const std::string& n) { return n.ends_with(wanted); });
}

std::vector<engine::Transform*> SceneObjectExtensions::GetComponentInChildrensStartsWith(engine::Object& sceneObject, std::string_view name) {
    const std::string wanted = Lower(name);
    return Matching(sceneObject, [&](const std::string& n) { return n.starts_with(wanted); });
}

engine::Transform& SceneObjectExtensions::GetComponentInChildrenEndsWith(engine::Object& sceneObject, std::string_view name) {
    const auto found = GetComponentInChildrensEndsWith(sceneObject, name);
    if (found.empty()) throw std::logic_error("no child's name ends with " + std::string(name));
    return *found.front();
}

engine::Mesh* SceneObjectExtensions::GetMesh(engine::Object& target) {
    // A mesh filter anywhere below wins over a skinned renderer, even one on the target itself. A
    // filter without a mesh gives null, and the skinned renderers aren't tried.
    if (auto* filter = target.GetComponentInChildren<engine::MeshFilter>()) return filter->SharedMesh();
    if (auto* skinned = target.GetComponentInChildren<engine::SkinnedMeshRenderer>()) return skinned->SharedMesh();
    return nullptr;
}

// Looks at the target object only, while GetMesh also searches its children, so a mesh found by
// GetMesh isn't always the one replaced here. With neither component nothing happens.
void SceneObjectExtensions::SetMesh(engine::Object& target, engine::Mesh* mesh) {
    if (auto* filter = target.GetComponent<engine::MeshFilter>()) {
        filter->SetSharedMesh(mesh);
    } else if (auto* skinned = target.GetComponent<engine::SkinnedMeshRenderer>()) {
        skinned->SetSharedMesh(mesh);
    }
}

void SceneObjectExtensions::ChangeLayersRecursively(engine::Transform& trans, int layer, bool changeOnlyDefaultLayer) {
    engine::Object& object = trans.GetObject();
    // An object that keeps its layer doesn't stop the descent; its children are still visited and
    // judged by their own layer. Inactive objects are included, unlike in the name searches.
    if (!changeOnlyDefaultLayer || object.Layer() == engine::LayerMask::DefaultLayer) object.SetLayer(layer);
    for (engine::Transform* child : trans.Children()) ChangeLayersRecursively(*child, layer, changeOnlyDefaultLayer);
}

void SceneObjectExtensions::ChangeLayersRecursively(engine::Transform& trans, std::string_view name, bool changeOnlyDefaultLayer) {
    const int layer = engine::LayerMask::NameToLayer(name);
    // An unknown layer name, answered with a negative number, falls back to the default layer.
    ChangeLayersRecursively(trans, layer < 0 ? engine::LayerMask::DefaultLayer : layer, changeOnlyDefaultLayer);
}

// A reference that was never set doesn't count as destroyed; only one that was set and has since
// lost its object does.
bool SceneObjectExtensions::IsDestroyed(const engine::Ref<engine::Object>& sceneObject) { return sceneObject.WasSet() && !sceneObject.Get(); }

// The result is stored in a new component on the object, one per call, so an object can hold
// several. An empty result adds no component and returns null.
DovinaAssetDependency* SceneObjectExtensions::AddAssetDependency(engine::Object& sceneObject, const DovinaAssetRequest::Result& asset) {
    if (!asset) return nullptr;
    auto* dependency = sceneObject.AddComponent<DovinaAssetDependency>();
    dependency->Asset = asset;
    return dependency;
}

DovinaAssetDependency* SceneObjectExtensions::AddAssetDependency(engine::Object& sceneObject, std::unique_ptr<engine::Texture> texture) {
    if (!texture) return nullptr;
    // Ownership of the texture passes into the request result, which the component then holds.
    return AddAssetDependency(sceneObject, DovinaRequestResult::FromTexture(std::move(texture), true));
}

// Applies to the dependencies present at the time of the call; ones added during the delay stay.
// Without a delay they are gone when the call returns.
void SceneObjectExtensions::RemoveAllAssetDependency(engine::Object& sceneObject, float delay) {
    const auto dependencies = sceneObject.GetComponents<DovinaAssetDependency>();
    if (delay <= 0.0f) {
        for (auto* dependency : dependencies) sceneObject.GetScene().DestroyImmediate(dependency);
        return;
    }
    // Held as references that can be checked later, since plain pointers could outlive their
    // components during the wait.
    std::vector<engine::Ref<DovinaAssetDependency>> held(dependencies.begin(), dependencies.end());
    DovinaRoutineRunner::Start(DestroyAfter(std::move(held), delay));
}

} // namespace qv
