/*
 * Reads the packed-asset index, a JSON tree of paths, into a tree of nodes and searches it.
 * RebuildFromFile hands the parsed JSON to FromJson, which makes the root and lets Fill attach
 * everything below; a malformed node throws, so no partial tree is returned. Parents own their
 * children, and Parent points back without owning. Building and destroying use explicit stacks,
 * while the searches and Serialize recurse, relying on the depth limit that Fill enforces.
 */
#include "host/files/CachedAssetsPath.h"

#include "host/files/InternalFileHandle.h"
#include "engine/JsonParse.h"

#include <algorithm>
#include <cctype>
#include <stdexcept>
#include <string>
#include <vector>

namespace qv {
namespace {

// Accepts a JSON boolean or the words true and false in any case, so "True" is true; a missing
// key, a number such as 1 or another word throws.
bool ReadIsDirectory(const engine::Json& node) {
    const auto it = node.find("isDirectory");
    if (it == node.end()) throw std::runtime_error("Packed-asset index node without \"isDirectory\"");
    if (it->is_boolean()) return it->get<bool>();
    if (it->is_string()) {
        std::string text = it->get<std::string>();
        // The unsigned char parameter matters: tolower is undefined for most negative values,
        // which a plain char can hold.
        std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
        if (text == "true") return true;
        if (text == "false") return false;
    }
    throw std::runtime_error("Packed-asset index \"isDirectory\" is neither true nor false: " + it->dump());
}

std::unique_ptr<CachedAssetsPath> NodeOf(const engine::Json& node) {
    if (!node.is_object()) throw std::runtime_error("Packed-asset index node is not an object");
    const auto path = node.find("path");
    if (path == node.end() || !path->is_string()) throw std::runtime_error("Packed-asset index node without \"path\"");
    return std::make_unique<CachedAssetsPath>(path->get<std::string>(), ReadIsDirectory(node));
}

// Required of every node, so a file must carry the array as well, if only an empty one.
const engine::Json& EntriesOf(const CachedAssetsPath& node, const engine::Json& json) {
    const auto entries = json.find("entries");
    if (entries == json.end() || !entries->is_array()) {
        throw std::runtime_error("Packed-asset index node without \"entries\": " + node.CurrentPath);
    }
    return *entries;
}

// Without recursion, and no deeper than MaxDepth: everything that walks the tree afterwards may
// recurse.
void Fill(CachedAssetsPath& root, const engine::Json& rootJson) {
    struct Pending {
        CachedAssetsPath* node;
        const engine::Json* entries;
        std::size_t next;
        std::size_t depth;
    };
    std::vector<Pending> stack{{&root, &EntriesOf(root, rootJson), 0, 1}};
    while (!stack.empty()) {
        Pending& top = stack.back();
        if (top.next == top.entries->size()) {
            stack.pop_back();
            continue;
        }
        // next moves on before the child is pushed, because push_back may relocate the stack and
        // leave top dangling.
        const engine::Json& entry = (*top.entries)[top.next++];
        const std::size_t depth = top.depth + 1;
        // The root counts as level 1 and its direct entries as level 2, so at most MaxDepth levels
        // are built, root included.
        if (depth > CachedAssetsPath::MaxDepth) {
            throw std::runtime_error("Packed-asset index nests deeper than " + std::to_string(CachedAssetsPath::MaxDepth) +
                                     " levels below " + root.CurrentPath);
        }
        // The reference stays valid as the tree grows: Children holds pointers, so a growing
        // vector moves those and not the nodes.
        CachedAssetsPath& child = top.node->AddChildIndex(NodeOf(entry));
        stack.push_back({&child, &EntriesOf(child, entry), 0, depth});  // `top` is not used after this
    }
}

} // namespace

CachedAssetsPath::CachedAssetsPath(std::string currentPath, bool isDirectory)
    : CurrentPath(std::move(currentPath)), IsDirectory(isDirectory) {}

CachedAssetsPath::~CachedAssetsPath() {
    // Releases the subtree without recursion.
    std::vector<std::unique_ptr<CachedAssetsPath>> pending = std::move(Children);
    while (!pending.empty()) {
        std::unique_ptr<CachedAssetsPath> node = std::move(pending.back());
        pending.pop_back();
        // Emptying the node's Children first means its own destructor finds nothing to release and
        // goes no deeper.
        for (auto& child : node->Children) pending.push_back(std::move(child));
        node->Children.clear();
    }
}

std::shared_ptr<CachedAssetsPath> CachedAssetsPath::RebuildFromFile(const std::string& file) {
    InternalFileHandle handle(file);
    std::unique_ptr<Stream> stream = handle.GetFileStream(FileMode::Open);
    if (!stream) throw IOException("Unable to open the packed-asset index " + file);
    // A negative length counts as 0. Only the n bytes that Read reports are parsed, not the
    // zero-filled rest of the buffer.
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(std::max<std::int64_t>(stream->Length(), 0)));
    const std::size_t n = stream->Read(bytes, 0, bytes.size());
    stream->Close();
    const engine::Json root = engine::ParseJson(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(n));
    return std::shared_ptr<CachedAssetsPath>(FromJson(root));
}

std::unique_ptr<CachedAssetsPath> CachedAssetsPath::FromJson(const engine::Json& node) {
    auto root = NodeOf(node);
    Fill(*root, node);
    return root;
}

bool CachedAssetsPath::FileExists(std::string_view path) const { return FindAssetPath(path) != nullptr; }

// Depth first and by exact text, this node included; with duplicate paths the first in index order
// wins. Directories match too, so FileExists is also true for them.
const CachedAssetsPath* CachedAssetsPath::FindAssetPath(std::string_view path) const {
    if (CurrentPath == path) return this;
    for (const auto& child : Children) {
        if (const CachedAssetsPath* hit = child->FindAssetPath(path)) return hit;
    }
    return nullptr;
}

void CachedAssetsPath::FindContentInternal(std::vector<FileHandlePtr>& found,
                                           const std::vector<std::string>& filters) const {
    // Files directly below this node are listed before anything deeper. The node itself is not
    // tested, and a filter given twice lists its files twice.
    for (const auto& child : Children) {
        if (child->IsDirectory) continue;
        const std::string extension = IFileHandle::ExtensionOf(child->CurrentPath);
        for (const auto& filter : filters) {
            if (filter == extension) found.push_back(std::make_shared<InternalFileHandle>(child->CurrentPath));
        }
    }
    for (const auto& child : Children) child->FindContentInternal(found, filters);
}

// The child must not be null; its ownership passes to this node.
CachedAssetsPath& CachedAssetsPath::AddChildIndex(std::unique_ptr<CachedAssetsPath> child) {
    child->Parent = this;
    Children.push_back(std::move(child));
    return *Children.back();
}

// Writes the same three keys that FromJson reads, with an empty array for a node without children,
// so the result can be loaded again.
engine::Json CachedAssetsPath::Serialize() const {
    engine::Json entries = engine::Json::array();
    for (const auto& child : Children) entries.push_back(child->Serialize());
    engine::Json node = engine::Json::object();
    node["path"] = CurrentPath;
    node["isDirectory"] = IsDirectory;
    node["entries"] = std::move(entries);
    return node;
}

} // namespace qv
