/*
 * Finds transforms by name below a start transform and climbs from a transform to its root. The
 * public searches check the start, hand over to file-local recursive functions, and turn
 * exceptions into crash reports, so callers see an empty or partial result instead of a throw.
 */
#include "host/helpers/TransformHelp.h"

#include "host/platform/CrashHelp.h"

#include <stdexcept>

namespace qv {

namespace {

// Bytes outside A-Z must match exactly, so accented UTF-8 letters stay case-sensitive.
bool EqualsIgnoreCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
        if (x != y) return false;
    }
    return true;
}

engine::Transform* FindChild(engine::Transform* t, std::string_view name) {
    if (EqualsIgnoreCase(t->Name(), name)) return t;
    for (engine::Transform* child : t->Children()) {
        if (engine::Transform* found = FindChild(child, name)) return found;
    }
    return nullptr;
}

void FindChildren(engine::Transform* t, std::span<const std::string> names,
                  std::unordered_map<std::string, engine::Transform*>& found) {
    for (const std::string& name : names) {
        // The key is the wanted spelling, not the transform's own, and one transform can serve
        // several names. The contains test makes the first match in pre-order win.
        if (EqualsIgnoreCase(t->Name(), name) && !found.contains(name)) found.emplace(name, t);
    }
    for (engine::Transform* child : t->Children()) FindChildren(child, names, found);
}

} // namespace

engine::Transform* TransformHelp::FindChildRecursive(engine::Transform* start, std::string_view name) {
    try {
        // Thrown inside the try so that a null start is reported like any other failure; the
        // caller gets nullptr, just as for a name not found.
        if (!start) throw std::invalid_argument("FindChildRecursive: no start transform");
        return FindChild(start, name);
    } catch (const std::exception& e) {
        CrashHelp::Report("TransformHelp", e.what(), &e);
        return nullptr;
    }
}

void TransformHelp::FindChildrenRecursive(engine::Transform* start, std::span<const std::string> names,
                                          std::unordered_map<std::string, engine::Transform*>& found) {
    try {
        if (!start) throw std::invalid_argument("FindChildrenRecursive: no start transform");
        FindChildren(start, names, found);
    } catch (const std::exception& e) {
        // Matches added before the exception stay in the map.
        CrashHelp::Report("TransformHelp", e.what(), &e);
    }
}

engine::Transform* TransformHelp::FindMainParent(engine::Transform* transform) {
    // Null is passed back without a report; a transform without a parent is its own result.
    if (!transform) return nullptr;
    while (transform->Parent()) transform = transform->Parent();
    return transform;
}

} // namespace qv
