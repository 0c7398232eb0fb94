/*
 * Keeps a table of types under an assembly kind and a full name, and answers lookups by name, by
 * component name or by C++ type. The first call to Shared builds the table and fills it with the
 * core, engine and application types. Component, Value, Class and Element go through Add, which
 * refuses a duplicate, and then fill in the entry that Add returns. Lookups scan the entries in
 * the order they were registered and answer null when nothing matches.
 */
#include "contentfile/TypeRegistry.h"

#include <stdexcept>

#include "contentfile/GridCluster.h"
#include "contentfile/SerializedTypes.h"
#include "engine/AudioClip.h"
#include "engine/Color.h"
#include "engine/Gradient.h"
#include "engine/Quaternion.h"
#include "engine/Transform.h"
#include "engine/Vector2.h"
#include "engine/Vector3.h"
#include "engine/Vector4.h"

namespace qv {
namespace {

using A = SerializedAssemblyType;

// Element types get no create function, so they can type the slots of an array but not be made on
// their own. Value types are copied into a field, while Class types travel as a shared_ptr.
void RegisterBuiltins(TypeRegistry& r) {
    // The core library's primitives, by the names the primitive kinds map from.
    r.Element<std::string>(A::CORE, "String");
    r.Element<std::int32_t>(A::CORE, "Int32");
    r.Element<std::uint32_t>(A::CORE, "UInt32");
    r.Element<float>(A::CORE, "Single");
    r.Element<double>(A::CORE, "Double");
    r.Element<bool>(A::CORE, "Boolean");
    r.Element<std::vector<std::uint8_t>>(A::CORE, "Byte[]");

    r.Element<engine::Transform*>(A::ENGINE, "Transform");
    r.Element<engine::AudioClipPtr>(A::ENGINE, "AudioClip");
    r.Value<engine::Vector2>(A::ENGINE, "Vector2").Field("x", &engine::Vector2::x).Field("y", &engine::Vector2::y);
    r.Value<engine::Vector3>(A::ENGINE, "Vector3")
        .Field("x", &engine::Vector3::x)
        .Field("y", &engine::Vector3::y)
        .Field("z", &engine::Vector3::z);
    r.Value<engine::Vector4>(A::ENGINE, "Vector4")
        .Field("x", &engine::Vector4::x)
        .Field("y", &engine::Vector4::y)
        .Field("z", &engine::Vector4::z)
        .Field("w", &engine::Vector4::w);
    r.Value<engine::Quaternion>(A::ENGINE, "Quaternion")
        .Field("x", &engine::Quaternion::x)
        .Field("y", &engine::Quaternion::y)
        .Field("z", &engine::Quaternion::z)
        .Field("w", &engine::Quaternion::w);
    r.Value<engine::Color>(A::ENGINE, "Color")
        .Field("r", &engine::Color::r)
        .Field("g", &engine::Color::g)
        .Field("b", &engine::Color::b)
        .Field("a", &engine::Color::a);
    r.Value<engine::Gradient>(A::ENGINE, "Gradient");
    r.Value<engine::GradientColorKey>(A::ENGINE, "GradientColorKey")
        .Field("color", &engine::GradientColorKey::color)
        .Field("time", &engine::GradientColorKey::time);
    r.Value<engine::GradientAlphaKey>(A::ENGINE, "GradientAlphaKey")
        .Field("alpha", &engine::GradientAlphaKey::alpha)
        .Field("time", &engine::GradientAlphaKey::time);

    r.Class<GridCluster>(A::CURRENT, "GridCluster");
    r.Value<WeightTable>(A::CURRENT, "WeightTable")
        .Field("BoneName0", &WeightTable::BoneName0)
        .Field("BoneName1", &WeightTable::BoneName1)
        .Field("BoneName2", &WeightTable::BoneName2)
        .Field("BoneName3", &WeightTable::BoneName3)
        .Field("Weight0", &WeightTable::Weight0)
        .Field("Weight1", &WeightTable::Weight1)
        .Field("Weight2", &WeightTable::Weight2)
        .Field("Weight3", &WeightTable::Weight3);
}

} // namespace

// The first field added under a name wins, because adding a field does not check for duplicates.
const FieldInfo* RegisteredType::FindField(std::string_view name) const {
    for (const auto& f : fields) {
        if (f.name == name) return &f;
    }
    return nullptr;
}

TypeRegistry& TypeRegistry::Shared() {
    static TypeRegistry* registry = [] {
        auto* r = new TypeRegistry();  // never destroyed: nodes may hold entries until exit
        // Fills the new registry through its reference; calling Shared() from here would re-enter
        // the initialisation of the static that is still running.
        RegisterBuiltins(*r);
        return r;
    }();
    return *registry;
}

RegisteredType& TypeRegistry::Add(SerializedAssemblyType assembly, std::string fullName, std::type_index type,
                                  RegisteredType::Kind kind) {
    // Assembly and name together form the key, so the same name may stand under two assemblies.
    for (const auto& t : types_) {
        if (t->assembly == assembly && t->fullName == fullName) {
            throw std::logic_error("type " + fullName + " is registered twice");
        }
    }
    auto entry = std::make_unique<RegisteredType>();
    entry->assembly = assembly;
    entry->fullName = std::move(fullName);
    entry->type = type;
    entry->kind = kind;
    // The caller goes on filling the returned entry with functions and fields. When types_ grows,
    // the owning pointers move but the entry stays where it is, so the reference holds.
    types_.push_back(std::move(entry));
    return *types_.back();
}

const RegisteredType* TypeRegistry::FindQualified(std::int32_t assemblyKind, std::string_view fullName) const {
    // ENGINE, CURRENT and CORE are 1 to 3. UNKOWN (0) and OTHER (4) stop here, even if a type was
    // registered under one of them.
    if (assemblyKind < 1 || assemblyKind > 3) return nullptr;
    for (const auto& t : types_) {
        if (static_cast<std::int32_t>(t->assembly) == assemblyKind && t->fullName == fullName) return t.get();
    }
    return nullptr;
}

const RegisteredType* TypeRegistry::Find(std::int32_t assemblyKind, std::string_view fullName) const {
    if (assemblyKind == static_cast<std::int32_t>(SerializedAssemblyType::UNKOWN)) {
        // An application type hides a core type of the same name. Engine types are not tried: kind
        // 0 with "Int32" finds the core entry, but kind 0 with "Vector3" gives null unless the
        // application registered that name.
        if (auto* t = FindQualified(static_cast<std::int32_t>(SerializedAssemblyType::CURRENT), fullName)) return t;
        return FindQualified(static_cast<std::int32_t>(SerializedAssemblyType::CORE), fullName);
    }
    return FindQualified(assemblyKind, fullName);
}

const RegisteredType* TypeRegistry::FindComponent(std::string_view fullName) const {
    // The assembly is not compared, so of two components with the same full name the one
    // registered first is returned.
    for (const auto& t : types_) {
        if (t->kind == RegisteredType::Kind::Component && t->fullName == fullName) return t.get();
    }
    return nullptr;
}

const RegisteredType* TypeRegistry::FindByType(std::type_index type) const {
    for (const auto& t : types_) {
        if (t->type == type) return t.get();
    }
    return nullptr;
}

} // namespace qv
