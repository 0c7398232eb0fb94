#pragma once
// A node of DoubleLinkedList. Links are the only structure: a node taken out of a list keeps its
// stale Previous and Next.
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <type_traits>
#include <utility>

namespace qv {

namespace collections_detail {

template <class T> struct IsOptional : std::false_type {};
template <class T> struct IsOptional<std::optional<T>> : std::true_type {};

// Whether an item counts as none: null pointers, empty optionals, JSON null.
template <class T> bool IsNone(const T& item) {
    if constexpr (IsOptional<T>::value) {
        return !item.has_value();
    } else if constexpr (requires { item.is_null(); }) {
        return item.is_null();
    } else if constexpr (requires { item == nullptr; }) {
        return item == nullptr;
    } else {
        return false;
    }
}

template <class T> std::string ToText(const T& item) {
    if constexpr (IsOptional<T>::value) {
        return item ? ToText(*item) : std::string();
    } else if constexpr (std::is_convertible_v<const T&, std::string_view>) {
        return std::string(std::string_view(item));
    } else if constexpr (requires(std::ostream& os) { os << *item; } && requires { item == nullptr; }) {
        if (item == nullptr) return {};
        std::ostringstream os;
        os << *item;
        return os.str();
    } else if constexpr (requires(std::ostream& os) { os << item; }) {
        std::ostringstream os;
        os << item;
        return os.str();
    } else {
        return {};
    }
}

} // namespace collections_detail

template <class T> class LinkNode {
public:
    using Ptr = std::shared_ptr<LinkNode>;

    explicit LinkNode(T item) : Item(std::move(item)) {}

    T Item;
    Ptr Next;
    Ptr Previous;

    std::string ToString() const { return collections_detail::ToText(Item); }
};

} // namespace qv
