/*
 * Turns the JSON and binary assets of an archive into engine objects, and those into scene
 * objects. LoadObject parses a node tree into a flat list and pulls in the meshes, materials and
 * textures it names; Instantiate later walks that list to build the hierarchy in a scene. Results
 * are shared through the archive's registry, under keys prefixed with their kind, once they are
 * fully made. Damaged object data ends in an AssetArchiveError, which LoadAllAssets logs before
 * going on to the next asset. Materials and renderers receive raw pointers, so the shared pointers
 * kept beside them decide how long the targets live.
 */
#include "engine/ArchiveObjects.h"

#include "engine/JsonParse.h"
#include "engine/Log.h"
#include "engine/Material.h"
#include "engine/Object.h"
#include "engine/Renderer.h"
#include "engine/Scene.h"
#include "engine/Texture.h"
#include "engine/Transform.h"

#include <cmath>
#include <cstring>
#include <functional>
#include <unordered_map>

namespace engine {
namespace {

// Being noreturn lets callers use a value right after the check, and lets ParseAsset end in a
// catch block without a return.
[[noreturn]] void Fail(const std::string& asset, const std::string& message) {
    throw AssetArchiveError("archive asset \"" + asset + "\": " + message);
}

// The from argument is the asset holding the reference, so the error points at the place to mend
// rather than at the target. The returned reference points into the archive's own list and ends
// when the archive is unloaded.
const ArchiveAsset& Find(AssetArchive& archive, const std::string& name, const char* type, const std::string& from) {
    const ArchiveAsset* asset = archive.FindAsset(name);
    if (!asset) Fail(from, "names the missing asset '" + name + "'");
    if (asset->type != type) Fail(from, "names '" + name + "', a " + asset->type + " asset, not a " + type);
    return *asset;
}

Json ParseAsset(const ArchiveAsset& asset) {
    try {
        Json json = engine::ParseJson(asset.bytes.begin(), asset.bytes.end());
        // This error passes through the handler below, which takes only the JSON library's
        // exceptions, so its message is not wrapped a second time.
        if (!json.is_object()) Fail(asset.name, "is not a JSON object");
        return json;
    } catch (const Json::exception& e) {
        Fail(asset.name, std::string("is not JSON: ") + e.what());
    }
}

// Only a missing key gives the fallback. A key that is present with another type, null included,
// is refused.
std::string Text(const Json& json, const char* key, const std::string& fallback, const std::string& asset) {
    if (!json.contains(key)) return fallback;
    if (!json[key].is_string()) Fail(asset, std::string("\"") + key + "\" is not a text");
    return json[key].get<std::string>();
}

// The key must be present: a const lookup does not insert a missing one, so callers test
// contains() first.
std::vector<float> Numbers(const Json& json, const char* key, std::size_t count, const std::string& asset) {
    const Json& value = json[key];
    if (!value.is_array() || value.size() != count) Fail(asset, std::string("\"") + key + "\" is not " + std::to_string(count) + " numbers");
    std::vector<float> out;
    for (const Json& n : value) {
        if (!n.is_number()) Fail(asset, std::string("\"") + key + "\" holds a non-number");
        const auto f = n.get<float>();
        // A number such as 1e39 is finite as a JSON double but beyond the range of a float, so
        // finiteness is tested after the conversion.
        if (!std::isfinite(f)) Fail(asset, std::string("\"") + key + "\" holds a non-finite number");
        out.push_back(f);
    }
    return out;
}

const Json& Array(const Json& json, const char* key, const std::string& asset) {
    // One shared empty list gives the missing-key case something to refer to after the return. In
    // the other case the reference points into json, which must outlive the caller's loop.
    static const Json empty = Json::array();
    if (!json.contains(key)) return empty;
    if (!json[key].is_array()) Fail(asset, std::string("\"") + key + "\" is not a list");
    return json[key];
}

// A material with the textures it names: the registry keeps both together.
struct MaterialEntry {
    std::shared_ptr<Material> material;
    // The material is only handed raw texture pointers, so these references are what keep its
    // textures alive.
    std::vector<std::shared_ptr<Texture2D>> textures;
};

// Makes a material once per archive and returns the registered entry on later calls. The registry
// stores untyped pointers under one set of names, so the "material:" prefix keeps a material apart
// from a texture or mesh of the same name.
std::shared_ptr<MaterialEntry> LoadMaterialEntry(AssetArchive& archive, const std::string& name, const std::string& from) {
    const std::string key = "material:" + name;
    if (auto made = archive.GetLoadedObject<MaterialEntry>(key)) return made;
    const Json json = ParseAsset(Find(archive, name, "material", from));
    auto entry = std::make_shared<MaterialEntry>();
    const std::string shader = Text(json, "shader", "", name);
    // The cast picks the Shader pointer constructor for a material without a shader name; a bare
    // nullptr would not say which overload is meant.
    entry->material = shader.empty() ? std::make_shared<Material>(static_cast<Shader*>(nullptr)) : std::make_shared<Material>(shader);
    entry->material->SetName(Text(json, "name", name, name));
    if (json.contains("colors")) {
        if (!json["colors"].is_object()) Fail(name, "\"colors\" is not an object");
        for (const auto& [property, value] : json["colors"].items()) {
            // Numbers looks its list up by key, so the bare value is wrapped: [1, 0, 0, 1] becomes
            // {"c": [1, 0, 0, 1]} and gets the same count and finiteness checks as a node's
            // fields.
            const Json holder = {{"c", value}};
            const auto c = Numbers(holder, "c", 4, name);
            entry->material->SetColor(property, Color(c[0], c[1], c[2], c[3]));
        }
    }
    if (json.contains("textures")) {
        if (!json["textures"].is_object()) Fail(name, "\"textures\" is not an object");
        for (const auto& [property, value] : json["textures"].items()) {
            if (!value.is_string()) Fail(name, "texture \"" + property + "\" is not an asset name");
            auto texture = ArchiveObjects::LoadTexture(archive, value.get<std::string>());
            entry->material->SetTexture(property, texture.get());
            entry->textures.push_back(std::move(texture));
        }
    }
    // Registered last, so a throw above leaves no half-filled entry for the next caller to find.
    // Textures loaded by then stay registered on their own.
    archive.RegisterObject(key, entry);
    return entry;
}

// Chooses the decoder by asset type: "png" goes to the image loader, "texture" is read here as the
// layout that WriteRawTexture produces, and other types are refused.
std::shared_ptr<Texture2D> MakeTexture(const ArchiveAsset& asset) {
    if (asset.type == "png") {
        auto texture = std::make_shared<Texture2D>(2, 2);
        if (!texture->LoadImage(asset.bytes)) Fail(asset.name, "is not a PNG picture");
        texture->SetName(asset.name);
        return texture;
    }
    if (asset.type != "texture") Fail(asset.name, "is a " + asset.type + " asset, not a texture");
    const auto& b = asset.bytes;
    // 8 magic bytes, two 4-byte sides and 1 format byte make 17, so the pixels start at byte 17.
    constexpr std::size_t kHeader = sizeof ArchiveObjects::kTextureMagic + 9;
    if (b.size() < kHeader || std::memcmp(b.data(), ArchiveObjects::kTextureMagic, sizeof ArchiveObjects::kTextureMagic) != 0) {
        Fail(asset.name, "is not a raw texture");
    }
    // Assembles little-endian bytes one by one, which works at any alignment and on any host: 00
    // 01 00 00 gives 256. It does no bounds check and relies on the header size test above.
    auto u32 = [&](std::size_t at) {
        return static_cast<std::uint32_t>(b[at]) | static_cast<std::uint32_t>(b[at + 1]) << 8 | static_cast<std::uint32_t>(b[at + 2]) << 16 |
               static_cast<std::uint32_t>(b[at + 3]) << 24;
    };
    const std::uint32_t width = u32(8), height = u32(12);
    const std::uint8_t format = b[16];
    // Both sides are bounded before a texture is allocated, so the header alone cannot ask for
    // more than 4096 x 4096 pixels.
    if (width == 0 || height == 0 || width > ArchiveObjects::kMaxTextureSide || height > ArchiveObjects::kMaxTextureSide) {
        Fail(asset.name, "has a size of " + std::to_string(width) + " x " + std::to_string(height));
    }
    if (format > 1) Fail(asset.name, "has the unknown format " + std::to_string(format));
    const std::uint64_t pixels = static_cast<std::uint64_t>(width) * height * 4;
    // The subtraction cannot wrap, as the size is already known to be at least kHeader. The match
    // must be exact: a 2 x 2 texture needs 16 pixel bytes, 33 in the whole asset.
    if (b.size() - kHeader != pixels) Fail(asset.name, "holds " + std::to_string(b.size() - kHeader) + " pixel bytes for " + std::to_string(pixels));
    auto texture = std::make_shared<Texture2D>(static_cast<int>(width), static_cast<int>(height), format == 0 ? TextureFormat::RGBA32 : TextureFormat::ARGB32, false);
    if (!texture->LoadRawTextureData(std::span<const std::uint8_t>(b).subspan(kHeader))) Fail(asset.name, "does not fit its texture");
    texture->SetName(asset.name);
    return texture;
}

// Flattens the JSON tree depth first into object->nodes, a parent before its children, with links
// held as indexes. Instantiate depends on that order.
std::shared_ptr<ArchiveObject> MakeObject(AssetArchive& archive, const ArchiveAsset& asset) {
    const Json json = ParseAsset(asset);
    auto object = std::make_shared<ArchiveObject>();
    object->name = Text(json, "name", asset.name, asset.name);
    std::vector<std::shared_ptr<Texture2D>> textures;
    // A std::function because the lambda calls itself. It captures this call's locals by reference
    // and must not outlive it.
    std::function<void(const Json&, int, int)> read = [&](const Json& node, int parent, int depth) {
        // The root has depth 0, so a node at depth 64 is still read and one at 65 is refused. This
        // also bounds the recursion.
        if (depth > ArchiveObjects::kMaxDepth) Fail(asset.name, "nests deeper than " + std::to_string(ArchiveObjects::kMaxDepth) + " levels");
        // Tested before the node is added, so exactly 4096 nodes are accepted.
        if (object->nodes.size() >= ArchiveObjects::kMaxNodes) Fail(asset.name, "holds more than " + std::to_string(ArchiveObjects::kMaxNodes) + " nodes");
        if (!node.is_object()) Fail(asset.name, "holds a node that is not an object");
        ArchiveNode made;
        made.parent = parent;
        // The root takes the object's name, which itself falls back to the asset's name. A child
        // without a name gets an empty one, which matters for the root bone lookup in Instantiate.
        made.name = parent < 0 ? object->name : Text(node, "name", "", asset.name);
        if (node.contains("position")) {
            const auto p = Numbers(node, "position", 3, asset.name);
            made.position = {p[0], p[1], p[2]};
        }
        if (node.contains("rotation")) {
            const auto q = Numbers(node, "rotation", 4, asset.name);
            const Quaternion r(q[0], q[1], q[2], q[3]);
            // The test is on the squared length, so rotations shorter than about 1e-6 are refused;
            // normalizing a zero one would divide by zero.
            if (!(r.x * r.x + r.y * r.y + r.z * r.z + r.w * r.w > 1e-12f)) Fail(asset.name, "node '" + made.name + "' has a zero rotation");
            made.rotation = r.Normalized();
        }
        if (node.contains("scale")) {
            const auto s = Numbers(node, "scale", 3, asset.name);
            made.scale = {s[0], s[1], s[2]};
        }
        if (node.contains("active")) {
            if (!node["active"].is_boolean()) Fail(asset.name, "\"active\" is not true or false");
            made.active = node["active"].get<bool>();
        }
        for (const Json& c : Array(node, "components", asset.name)) {
            if (!c.is_object() || !c.contains("type") || !c["type"].is_string()) Fail(asset.name, "holds a component without a type");
            const std::string type = c["type"].get<std::string>();
            if (type == "LightingDataContainer") {
                object->lightingData = std::make_shared<LightingDataContainer>();
                if (c.contains("lightProbe")) object->lightingData->LightProbe = LightProbes::FromJson(c.at("lightProbe"));
            } else if (type == "SkinnedMeshRenderer") {
                // A node has room for one mesh and one material list, so a second renderer is
                // refused instead of replacing the first.
                if (made.mesh) Fail(asset.name, "node '" + made.name + "' has two renderers");
                const std::string meshName = Text(c, "mesh", "", asset.name);
                // Meshes are shared through the registry too: two renderers naming the same mesh
                // asset, even in different objects, get the same ArchiveMesh.
                const std::string key = "mesh:" + meshName;
                auto mesh = archive.GetLoadedObject<ArchiveMesh>(key);
                if (!mesh) {
                    mesh = std::make_shared<ArchiveMesh>(ArchiveMesh::Read(Find(archive, meshName, "mesh", asset.name).bytes, meshName));
                    archive.RegisterObject(key, mesh);
                }
                made.mesh = std::move(mesh);
                for (const Json& m : Array(c, "materials", asset.name)) {
                    if (!m.is_string()) Fail(asset.name, "names a material by a non-text");
                    auto entry = LoadMaterialEntry(archive, m.get<std::string>(), asset.name);
                    made.materials.push_back(entry->material);
                    // The node keeps the material but not its entry, so the entry's textures are
                    // collected for the object to hold. A texture used by two materials appears
                    // twice.
                    textures.insert(textures.end(), entry->textures.begin(), entry->textures.end());
                }
                made.rootBone = Text(c, "rootBone", "", asset.name);
            } else {
                made.components.push_back(c);
            }
        }
        // The index is taken before the push and the children are read after it, so a parent's
        // index is lower than its children's. An index also stays valid when the vector grows
        // during the recursion, where a pointer would not.
        const int self = static_cast<int>(object->nodes.size());
        object->nodes.push_back(std::move(made));
        for (const Json& child : Array(node, "children", asset.name)) read(child, self, depth + 1);
    };
    read(json, -1, 0);
    object->textures = std::move(textures);
    return object;
}

// Unlike the other makers, it logs malformed JSON and returns null instead of throwing;
// LoadAllAssets skips a null clip.
std::shared_ptr<AnimationClip> MakeClip(const ArchiveAsset& asset) {
    try {
        return AnimationClip::FromJson(engine::ParseJson(asset.bytes.begin(), asset.bytes.end()));
    } catch (const Json::exception& e) {
        Log::Error("Archive asset \"" + asset.name + "\" is not JSON: " + e.what());
        return nullptr;
    }
}

} // namespace

std::shared_ptr<ArchiveObject> ArchiveObjects::LoadObject(AssetArchive& archive, const std::string& name) {
    const std::string key = "object:" + name;
    if (auto made = archive.GetLoadedObject<ArchiveObject>(key)) return made;
    const ArchiveAsset& asset = Find(archive, name, "object", name);
    auto object = MakeObject(archive, asset);
    archive.RegisterObject(key, object);
    return object;
}

// Looks the asset up without Find because two types are acceptable here; MakeTexture decides on
// the type.
std::shared_ptr<Texture2D> ArchiveObjects::LoadTexture(AssetArchive& archive, const std::string& name) {
    const std::string key = "texture:" + name;
    if (auto made = archive.GetLoadedObject<Texture2D>(key)) return made;
    const ArchiveAsset* asset = archive.FindAsset(name);
    if (!asset) Fail(name, "is missing");
    auto texture = MakeTexture(*asset);
    archive.RegisterObject(key, texture);
    return texture;
}

std::shared_ptr<Material> ArchiveObjects::LoadMaterial(AssetArchive& archive, const std::string& name) {
    auto entry = LoadMaterialEntry(archive, name, name);
    // The aliasing constructor points at the material but shares ownership of the whole entry. The
    // caller's pointer thus keeps the textures alive, and keeps ReleaseUnusedObjects from counting
    // the entry as unused.
    return std::shared_ptr<Material>(entry, entry->material.get());
}

std::vector<std::uint8_t> ArchiveObjects::WriteRawTexture(const Texture2D& texture) {
    const bool argb = texture.Format() == TextureFormat::ARGB32;
    if (!argb && texture.Format() != TextureFormat::RGBA32) throw std::invalid_argument("only RGBA32 and ARGB32 textures are written raw");
    const auto& raw = texture.GetRawTextureData();
    std::vector<std::uint8_t> out(std::begin(kTextureMagic), std::end(kTextureMagic));
    for (std::uint32_t v : {static_cast<std::uint32_t>(texture.Width()), static_cast<std::uint32_t>(texture.Height())}) {
        // Lowest byte first, as MakeTexture reads it: a width of 300 is written as 2C 01 00 00.
        for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
    }
    out.push_back(argb ? 1 : 0);
    out.insert(out.end(), raw.begin(), raw.end());
    return out;
}

// Works in three passes: create the nodes, then add components, then deactivate. Returns the root,
// or a bare named object when there are no nodes.
Object* ArchiveObjects::Instantiate(Scene& scene, const ArchiveObject& object, Transform* parent, const ComponentMaker& otherComponent) {
    if (object.nodes.empty()) return scene.CreateObject(object.name, parent);
    std::vector<Object*> made;
    std::unordered_map<std::string, Transform*> byName;
    for (const ArchiveNode& node : object.nodes) {
        // The parent comes earlier in the list, so its object already exists. The root goes under
        // the caller's parent.
        Transform* under = node.parent < 0 ? parent : &made[static_cast<std::size_t>(node.parent)]->GetTransform();
        Object* o = scene.CreateObject(node.name, under);
        o->GetTransform().SetLocalPosition(node.position);
        o->GetTransform().SetLocalRotation(node.rotation);
        o->GetTransform().SetLocalScale(node.scale);
        made.push_back(o);
        // emplace keeps the first entry, so when two nodes share a name, bones bind to the earlier
        // one in node order.
        byName.emplace(node.name, &o->GetTransform());
    }
    // A separate pass, because a renderer's bones may be nodes that come after it in the list.
    for (std::size_t i = 0; i < object.nodes.size(); ++i) {
        const ArchiveNode& node = object.nodes[i];
        Object& o = *made[i];
        if (node.mesh) {
            auto* renderer = o.AddComponent<SkinnedMeshRenderer>();
            renderer->SetSharedMesh(node.mesh->mesh.get());
            std::vector<Material*> materials;
            for (const auto& m : node.materials) materials.push_back(m.get());
            renderer->SetSharedMaterials(std::move(materials));
            std::vector<Transform*> bones;
            for (const std::string& bone : node.mesh->boneNames) {
                auto it = byName.find(bone);
                // An unknown bone still takes its place as null, so the positions keep matching
                // the mesh's boneNames.
                bones.push_back(it == byName.end() ? nullptr : it->second);
            }
            if (!bones.empty()) renderer->SetBones(bones);
            // The empty test is needed because unnamed nodes are stored under an empty name, and a
            // renderer without a root bone would otherwise bind to one of them.
            if (auto it = byName.find(node.rootBone); !node.rootBone.empty() && it != byName.end()) renderer->SetRootBone(it->second);
        }
        // Calling an empty std::function throws, and the maker is optional. By this point the
        // whole hierarchy exists and the node's own renderer is bound.
        if (otherComponent) {
            for (const Json& c : node.components) otherComponent(o, c);
        }
    }
    // Nodes are switched off last, so the maker runs before this method has deactivated any of
    // them.
    for (std::size_t i = 0; i < object.nodes.size(); ++i) {
        if (!object.nodes[i].active) made[i]->SetActive(false);
    }
    return made.front();
}

std::vector<ArchiveLoadedAsset> ArchiveObjects::LoadAllAssets(AssetArchive& archive) {
    std::vector<ArchiveLoadedAsset> out;
    for (const std::string& name : archive.GetAllAssetNames()) {
        const ArchiveAsset* asset = archive.FindAsset(name);
        // The names are a copy, so an archive unloaded during the loop leaves names that no longer
        // resolve.
        if (!asset) continue;
        ArchiveLoadedAsset loaded;
        loaded.name = name;
        if (asset->type == "object") {
            try {
                loaded.object = LoadObject(archive, name);
            } catch (const AssetArchiveError& e) {
                Log::Error(e.what());
                continue;
            }
        } else if (asset->type == "clip") {
            loaded.clip = archive.LoadObject<AnimationClip>(name, MakeClip);
            if (!loaded.clip) continue;
        } else {
            continue;
        }
        out.push_back(std::move(loaded));
    }
    return out;
}

} // namespace engine
