#pragma once
// The types that content files may name, and how to make them and set their fields by name.
// Content names a type by (assembly kind, full type name); a name nobody registered is skipped by the nodes.
// Registration happens at start-up on the main thread; each subsystem registers the types it owns.
#include <any>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeindex>
#include <vector>

#include "engine/Object.h"

namespace qv {

enum class SerializedFieldType : std::int32_t {
    UNKNOWN = 0,
    STRING = 1,
    INT = 2,
    UINT = 3,
    FLOAT = 4,
    DOUBLE = 5,
    BOOLEAN = 6,
    BYTEBUFFER = 7,
};

enum class SerializedAssemblyType : std::int32_t {
    UNKOWN = 0,
    ENGINE = 1,
    CURRENT = 2,
    CORE = 3,
    OTHER = 4,
};

struct RegisteredType;

// A fixed-length array made by a collection node. Slots stay empty until a child fills them.
struct ArrayValue {
    const RegisteredType* elementType = nullptr;
    std::vector<std::any> items;
};
using ArrayPtr = std::shared_ptr<ArrayValue>;

namespace detail {

template <class T> struct VectorOf : std::false_type {};
template <class E, class A> struct VectorOf<std::vector<E, A>> : std::true_type { using Element = E; };
template <class T> struct OptionalOf : std::false_type {};
template <class E> struct OptionalOf<std::optional<E>> : std::true_type { using Element = E; };

// Stores `value` into `dst` when it fits the field's type; false (dst untouched) when it does not.
// No value resets the field. An array fills a vector field with a new vector built from its slots.
template <class F>
bool AssignValue(F& dst, const std::any& value) {
    if (!value.has_value()) {
        dst = F{};
        return true;
    }
    if (const F* same = std::any_cast<F>(&value)) {
        dst = *same;
        return true;
    }
    if constexpr (OptionalOf<F>::value) {
        using E = typename OptionalOf<F>::Element;
        if (const E* inner = std::any_cast<E>(&value)) {
            dst = *inner;
            return true;
        }
    }
    if constexpr (VectorOf<F>::value) {
        using E = typename VectorOf<F>::Element;
        if (const ArrayPtr* array = std::any_cast<ArrayPtr>(&value); array && *array) {
            F built;
            built.reserve((*array)->items.size());
            for (const std::any& item : (*array)->items) {
                E element{};
                if (!AssignValue(element, item)) return false;
                built.push_back(std::move(element));
            }
            dst = std::move(built);
            return true;
        }
    }
    return false;
}

// As AssignValue, but a value of the field's own type is moved out of `value` instead of copied.
template <class F>
bool TakeValue(F& dst, std::any& value) {
    if (F* same = std::any_cast<F>(&value)) {
        dst = std::move(*same);
        return true;
    }
    return AssignValue(dst, static_cast<const std::any&>(value));
}

} // namespace detail

struct FieldInfo {
    std::string name;
    std::type_index type = typeid(void);
    // False when the value's type does not fit the field; the field keeps its value.
    std::function<bool(void* target, const std::any& value)> set;
    // The same, free to move out of the value (large tables are not copied); may be empty.
    std::function<bool(void* target, std::any& value)> take;
    std::function<std::any(const void* target)> get;
};

struct RegisteredType {
    enum class Kind { Component, Value, Class, Element };

    SerializedAssemblyType assembly = SerializedAssemblyType::UNKOWN;
    std::string fullName;
    std::type_index type = typeid(void);
    Kind kind = Kind::Element;
    std::vector<FieldInfo> fields;
    // Value and class types: a fresh instance (a value type as itself, a class as shared_ptr<T>).
    std::function<std::any()> create;
    // Where the fields of an instance made by `create` live.
    std::function<void*(std::any& instance)> fieldsOf;
    // Components: adds one to the object; returns the component and where its fields live.
    std::function<std::pair<engine::Component*, void*>(engine::Object&)> addComponent;
    // Components: where the fields of a component of this type live.
    std::function<void*(engine::Component&)> componentFields;

    const FieldInfo* FindField(std::string_view name) const;
};

class TypeRegistry;

template <class T>
class TypeBuilder {
public:
    explicit TypeBuilder(RegisteredType& type) : type_(type) {}

    template <class F>
    TypeBuilder& Field(std::string name, F T::*member) {
        FieldInfo field;
        field.name = std::move(name);
        field.type = typeid(F);
        field.set = [member](void* target, const std::any& value) {
            return detail::AssignValue(static_cast<T*>(target)->*member, value);
        };
        field.take = [member](void* target, std::any& value) {
            return detail::TakeValue(static_cast<T*>(target)->*member, value);
        };
        field.get = [member](const void* target) { return std::any(static_cast<const T*>(target)->*member); };
        type_.fields.push_back(std::move(field));
        return *this;
    }

    // A field whose member type is not what the file gives (engine handles kept as weak
    // references): convert(member, value) stores the value and answers false when it does not fit.
    template <class F, class Convert>
    TypeBuilder& ConvertedField(std::string name, F T::*member, Convert convert) {
        FieldInfo field;
        field.name = std::move(name);
        field.type = typeid(F);
        field.set = [member, convert](void* target, const std::any& value) {
            return convert(static_cast<T*>(target)->*member, value);
        };
        field.get = [member](const void* target) { return std::any(static_cast<const T*>(target)->*member); };
        type_.fields.push_back(std::move(field));
        return *this;
    }

private:
    RegisteredType& type_;
};

class TypeRegistry {
public:
    // Holds the engine's, the core library's and this folder's own types from the start.
    static TypeRegistry& Shared();

    TypeRegistry() = default;
    TypeRegistry(const TypeRegistry&) = delete;
    TypeRegistry& operator=(const TypeRegistry&) = delete;

    // Registering a (assembly, name) twice throws std::logic_error.
    template <class T>
    TypeBuilder<T> Component(SerializedAssemblyType assembly, std::string fullName) {
        static_assert(std::is_base_of_v<engine::Component, T>);
        RegisteredType& t = Add(assembly, std::move(fullName), typeid(T), RegisteredType::Kind::Component);
        t.addComponent = [](engine::Object& object) -> std::pair<engine::Component*, void*> {
            T* c = object.AddComponent<T>();
            return {c, c};
        };
        t.componentFields = [](engine::Component& c) -> void* { return dynamic_cast<T*>(&c); };
        return TypeBuilder<T>(t);
    }
    // Copied by value: the instance with its fields set is what a field receives.
    template <class T>
    TypeBuilder<T> Value(SerializedAssemblyType assembly, std::string fullName) {
        RegisteredType& t = Add(assembly, std::move(fullName), typeid(T), RegisteredType::Kind::Value);
        t.create = [] { return std::any(T{}); };
        t.fieldsOf = [](std::any& a) -> void* { return std::any_cast<T>(&a); };
        return TypeBuilder<T>(t);
    }
    // Shared by reference: fields of type std::shared_ptr<T> receive it.
    template <class T>
    TypeBuilder<T> Class(SerializedAssemblyType assembly, std::string fullName) {
        RegisteredType& t = Add(assembly, std::move(fullName), typeid(T), RegisteredType::Kind::Class);
        t.create = [] { return std::any(std::make_shared<T>()); };
        t.fieldsOf = [](std::any& a) -> void* {
            auto* p = std::any_cast<std::shared_ptr<T>>(&a);
            return p ? p->get() : nullptr;
        };
        return TypeBuilder<T>(t);
    }
    // Usable only as the element type of arrays (texts, numbers, transforms).
    template <class T>
    void Element(SerializedAssemblyType assembly, std::string fullName) {
        Add(assembly, std::move(fullName), typeid(T), RegisteredType::Kind::Element);
    }

    // Kinds 1 to 3 name their module; kind 0 is a bare name, looked for among the application's types and then
    // the core library's; any other kind is never found.
    const RegisteredType* Find(std::int32_t assemblyKind, std::string_view fullName) const;
    // Only qualified names (kinds 1 to 3).
    const RegisteredType* FindQualified(std::int32_t assemblyKind, std::string_view fullName) const;
    // A component class by its full type name alone.
    const RegisteredType* FindComponent(std::string_view fullName) const;
    const RegisteredType* FindByType(std::type_index type) const;

private:
    RegisteredType& Add(SerializedAssemblyType assembly, std::string fullName, std::type_index type,
                        RegisteredType::Kind kind);
    std::vector<std::unique_ptr<RegisteredType>> types_;  // entries never move: nodes keep pointers to them
};

} // namespace qv
