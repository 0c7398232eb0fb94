/*
 * Recreates a node tree from its blocks, opens the content's source for reading and makes active
 * copies of the loaded main object. CreateNodeTree stores a path or a byte buffer on the root, and
 * OpenFile turns whichever is set into a stream with its size. InstantiateContent needs
 * Deserialize to have run first, since the main object is the one its OBJECT child created. It
 * clones that object with its registered components, then activates the copy.
 */
#include "contentfile/EngineRootNode.h"

#include <fstream>
#include <typeinfo>
#include <unordered_map>

#include "contentfile/BytesStream.h"
#include "contentfile/NodeFactory.h"
#include "contentfile/TypeRegistry.h"
#include "engine/Log.h"
#include "engine/Scene.h"

namespace qv {
namespace {

using engine::Object;
using engine::Transform;

// Changes only a Transform* or a vector of them, and only entries whose target was itself copied.
// Null, a transform outside the hierarchy and values of other types come back unchanged.
std::any Remap(std::any value, const std::unordered_map<const Transform*, Transform*>& map) {
    if (auto* t = std::any_cast<Transform*>(&value)) {
        if (auto it = map.find(*t); it != map.end()) *t = it->second;
    } else if (auto* list = std::any_cast<std::vector<Transform*>>(&value)) {
        for (auto& e : *list) {
            if (auto it = map.find(e); it != map.end()) e = it->second;
        }
    }
    return value;
}

// Objects, placement and registered components; references to transforms inside the copy point into it.
Object* CloneHierarchy(Object& source) {
    engine::Scene& scene = source.GetScene();
    // Two passes are needed. The first creates all objects and fills the map from source to copied
    // transforms; the second copies components. A field on the first object may point at the
    // transform of the last one, which has a copy only when the first pass is done.
    std::vector<std::pair<Object*, Object*>> pairs;
    std::unordered_map<const Transform*, Transform*> map;
    struct Item {
        Object* src;
        Transform* parent;
    };
    std::vector<Item> stack{{&source, nullptr}};
    Object* top = nullptr;
    while (!stack.empty()) {
        const Item item = stack.back();
        stack.pop_back();
        Object* copy = scene.CreateObject(item.src->Name(), item.parent);
        if (!top) {
            top = copy;
            copy->SetActive(false);  // components get their fields before they awake
        }
        copy->SetLayer(item.src->Layer());
        copy->SetTag(item.src->Tag());
        const Transform& st = item.src->GetTransform();
        Transform& dt = copy->GetTransform();
        dt.SetLocalPosition(st.LocalPosition());
        dt.SetLocalRotation(st.LocalRotation());
        dt.SetLocalScale(st.LocalScale());
        map.emplace(&st, &dt);
        pairs.emplace_back(item.src, copy);
        const auto& children = st.Children();
        // Pushed in reverse, so the first child is popped first and copies are created in the
        // order of the source's children.
        for (auto it = children.rbegin(); it != children.rend(); ++it) stack.push_back({&(*it)->GetObject(), &dt});
    }
    const TypeRegistry& registry = TypeRegistry::Shared();
    for (auto [src, copy] : pairs) {
        for (std::size_t i = 0; i < src->ComponentCount(); ++i) {
            engine::Component* c = src->GetComponentAt(i);
            if (!c || c->IsDestroyed()) continue;
            // typeid of the dereferenced pointer gives the component's dynamic type, so the lookup
            // finds the derived class and not engine::Component.
            const RegisteredType* type = registry.FindByType(typeid(*c));
            if (!type || type->kind != RegisteredType::Kind::Component) {
                engine::Log::Warning("Instantiate: component " + std::string(typeid(*c).name()) + " of " +
                                     src->Name() + " is not registered; not copied");
                continue;
            }
            auto [added, fields] = type->addComponent(*copy);
            if (!added) continue;
            const void* from = type->componentFields(*c);
            // Reads each registered field from the source component and writes it to the new one.
            // State that the registry does not list is not carried over.
            for (const FieldInfo& f : type->fields) f.set(fields, Remap(f.get(from), map));
            added->SetEnabled(c->Enabled());
        }
    }
    return top;
}

// Sets the flag on the top and on each object below it, parents before children. CloneHierarchy
// does not copy the active state, so an object that was inactive in the source becomes active here
// as well.
void SetActiveRecursivly(Object& top) {
    std::vector<Object*> stack{&top};
    while (!stack.empty()) {
        Object* o = stack.back();
        stack.pop_back();
        o->SetActive(true);
        const auto& children = o->GetTransform().Children();
        for (auto it = children.rbegin(); it != children.rend(); ++it) stack.push_back(&(*it)->GetObject());
    }
}

} // namespace

EngineRootNode::EngineRootNode(std::string name, QCFResourceType, std::uint32_t referenceID)
    : EngineNodeBase(std::move(name), QCFResourceType::ROOT, referenceID) {}

NodePtr EngineRootNode::CreateNodeTree(const QCFDataBlocks& dataBlocks, std::filesystem::path filePath,
                                       const NodeFactory& nodeFactory) {
    auto block = dataBlocks.GetNodeBlock();
    if (!block) return nullptr;
    NodePtr root = block->RecreateNodeGraph(nodeFactory);
    // The cast gives null both for a null tree and for a top of another kind; the tree is then
    // returned without a file.
    if (auto* r = dynamic_cast<EngineRootNode*>(root.get())) r->SetFile(std::move(filePath));
    return root;
}

NodePtr EngineRootNode::CreateNodeTree(const QCFDataBlocks& dataBlocks, std::shared_ptr<const Bytes> fileBytes,
                                       const NodeFactory& nodeFactory) {
    // The empty path selects the overload above, so the byte buffer becomes the root's only
    // source.
    NodePtr root = CreateNodeTree(dataBlocks, std::filesystem::path(), nodeFactory);
    if (auto* r = dynamic_cast<EngineRootNode*>(root.get())) r->SetFileBytes(std::move(fileBytes));
    return root;
}

EngineRootNode::OpenedFile EngineRootNode::OpenFile() const {
    OpenedFile opened;
    // Bytes in memory take precedence over a path. For a path, the error_code forms below keep a
    // missing file from throwing; the caller gets a null stream and size 0.
    if (fileBytes_) {
        opened.stream = std::make_unique<BytesStream>(fileBytes_);
        opened.size = fileBytes_->size();
        return opened;
    }
    std::error_code ec;
    if (filePath_.empty() || !std::filesystem::is_regular_file(filePath_, ec)) return opened;
    const auto size = std::filesystem::file_size(filePath_, ec);
    if (ec) return opened;
    auto file = std::make_unique<std::ifstream>(filePath_, std::ios::binary);
    if (!*file) return opened;
    opened.stream = std::move(file);
    opened.size = size;
    return opened;
}

engine::Object* EngineRootNode::GetSceneObject() const {
    if (EngineNodeBase* main = GetChildNodeByType(QCFResourceType::OBJECT)) return main->GetSceneObject();
    return nullptr;
}

engine::Object* EngineRootNode::InstantiateContent() {
    engine::Object* main = GetSceneObject();
    if (!main || main->IsDestroyed()) {
        engine::Log::Error("Unable to instantiate content, main object not found");
        return nullptr;
    }
    engine::Object* clone = CloneHierarchy(*main);
    // Must follow the cloning: the copy's top stays inactive until its components have their
    // fields and enabled flags.
    SetActiveRecursivly(*clone);
    return clone;
}

void EngineRootNode::Deserialize(const QCFDataBlocks& dataBlocks, EngineNodeBase*, const ResponsePtr&,
                                 PostInstallActions& postInstallActions, bool optimizedLoad) {
    DeserializeChildren(dataBlocks, nullptr, postInstallActions, optimizedLoad);
}

} // namespace qv
