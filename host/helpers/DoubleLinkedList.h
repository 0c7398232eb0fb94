#pragma once
// Doubly linked list whose Head is its LAST node (the end AddLast appends to). The first node is
// found by walking Previous links back from Head; positions count from the first node along Next.
// Every positional operation walks the list. Not thread-safe.
#include "host/helpers/LinkNode.h"

#include <cstddef>
#include <functional>
#include <iterator>
#include <string>

namespace qv {

template <class T> class DoubleLinkedList {
public:
    using Node = LinkNode<T>;
    using NodePtr = std::shared_ptr<Node>;

    // The last node; none for an empty list.
    NodePtr Head;
    // The node count as last computed by Count(); no other operation maintains it.
    int count = 0;

    DoubleLinkedList() = default;
    DoubleLinkedList(const DoubleLinkedList&) = delete;
    DoubleLinkedList& operator=(const DoubleLinkedList&) = delete;
    DoubleLinkedList(DoubleLinkedList&& other) noexcept : Head(std::move(other.Head)), count(other.count) {}
    DoubleLinkedList& operator=(DoubleLinkedList&& other) noexcept {
        if (this != &other) {
            BreakLinks();
            Head = std::move(other.Head);
            count = other.count;
        }
        return *this;
    }
    // Nodes link to each other both ways; break the links so that they are freed.
    ~DoubleLinkedList() { BreakLinks(); }

    bool IsEmpty() const { return Head == nullptr; }

    // The first node. A node whose Previous is itself counts as first, and that link is cleared.
    NodePtr Tail() const {
        if (!Head) return nullptr;
        NodePtr node = Head;
        while (node->Previous && node->Previous != node) node = node->Previous;
        if (node->Previous == node) node->Previous = nullptr;
        return node;
    }

    int Count() {
        int n = 0;
        for (NodePtr node = Tail(); node; node = node->Next) ++n;
        count = n;
        return n;
    }

    // None when the position is negative or past the end.
    NodePtr At(int index) const {
        if (index < 0) return nullptr;
        NodePtr node = Tail();
        for (int i = 0; node && i < index; ++i) node = node->Next;
        return node;
    }
    NodePtr operator[](int index) const { return At(index); }

    NodePtr AddLast(T newItem) {
        auto node = std::make_shared<Node>(std::move(newItem));
        node->Previous = Head;
        if (Head) Head->Next = node;
        Head = node;
        return node;
    }

    // Inserts after the node at max(index, 0) and returns the new node; none (and no change) when
    // there is no node there.
    NodePtr InsertAfter(int index, T newItem) {
        NodePtr current = At(index < 0 ? 0 : index);
        if (!current) return nullptr;
        auto node = std::make_shared<Node>(std::move(newItem));
        LinkAfter(current, node);
        return node;
    }

    NodePtr InsertBefore(int index, T newItem) {
        NodePtr current = At(index < 0 ? 0 : index);
        if (!current) return nullptr;
        auto node = std::make_shared<Node>(std::move(newItem));
        LinkBefore(current, node);
        return node;
    }

    // Returns current, not the new node.
    NodePtr InsertAfterNode(const NodePtr& current, NodePtr newItem) {
        if (!current || !newItem) return nullptr;
        LinkAfter(current, newItem);
        return current;
    }

    // Returns the new node.
    NodePtr InsertBeforeNode(const NodePtr& current, NodePtr newItem) {
        if (!current || !newItem) return nullptr;
        LinkBefore(current, newItem);
        return newItem;
    }

    // The new node takes the old one's place; the replaced node is returned.
    NodePtr Replace(int index, T newItem) {
        NodePtr old = At(index);
        if (!old) return nullptr;
        auto node = std::make_shared<Node>(std::move(newItem));
        node->Previous = old->Previous;
        node->Next = old->Next;
        if (old->Previous) old->Previous->Next = node;
        if (old->Next) old->Next->Previous = node;
        else Head = node;
        return old;
    }

    NodePtr DeleteLast() {
        if (!Head) return nullptr;
        NodePtr removed = Head;
        Head = removed->Previous;
        if (Head) Head->Next = nullptr;
        return removed;
    }

    NodePtr DeleteIndex(int index) {
        NodePtr node = At(index);
        if (!node) return nullptr;
        Unlink(node);
        return node;
    }

    NodePtr DeleteLink(const NodePtr& node) {
        if (!node) return nullptr;
        Unlink(node);
        return node;
    }

    // The first non-none result of command over the nodes with an item, first to last.
    NodePtr ApplyCommandToList(const std::function<NodePtr(const NodePtr&)>& command) const {
        for (NodePtr node = Tail(); node; node = node->Next) {
            if (collections_detail::IsNone(node->Item)) continue;
            if (NodePtr result = command(node)) return result;
        }
        return nullptr;
    }

    // Links N after K.
    void LinkAfter(const NodePtr& k, const NodePtr& n) {
        NodePtr oldNext = k->Next;
        n->Previous = k;
        n->Next = oldNext;
        k->Next = n;
        if (oldNext) oldNext->Previous = n;
        else Head = n;
    }

    // Links N before K.
    void LinkBefore(const NodePtr& k, const NodePtr& n) {
        NodePtr oldPrevious = k->Previous;
        n->Previous = oldPrevious;
        n->Next = k;
        k->Previous = n;
        if (oldPrevious) oldPrevious->Next = n;
        if (k->Next == n) {
            // N sat directly after K before the call.
            k->Next = nullptr;
            Head = k;
        }
    }

    // X keeps its own links.
    void Unlink(const NodePtr& x) {
        NodePtr p = x->Previous;
        NodePtr q = x->Next;
        if (p) p->Next = q;
        if (q) q->Previous = p;
        else Head = p;
    }

    // Items first to last, skipping none; the next node is read from the current one at each step.
    class iterator {
    public:
        using iterator_category = std::input_iterator_tag;
        using value_type = T;
        using difference_type = std::ptrdiff_t;
        using pointer = T*;
        using reference = T&;

        iterator() = default;
        explicit iterator(NodePtr node) : node_(std::move(node)) { SkipNone(); }
        T& operator*() const { return node_->Item; }
        T* operator->() const { return &node_->Item; }
        iterator& operator++() {
            node_ = node_->Next;
            SkipNone();
            return *this;
        }
        void operator++(int) { ++*this; }
        bool operator==(const iterator& other) const { return node_ == other.node_; }

    private:
        void SkipNone() {
            while (node_ && collections_detail::IsNone(node_->Item)) node_ = node_->Next;
        }
        NodePtr node_;
    };

    iterator begin() const { return iterator(Tail()); }
    iterator end() const { return iterator(); }

    std::string ToString() const {
        std::string out;
        for (NodePtr node = Tail(); node; node = node->Next) {
            if (collections_detail::IsNone(node->Item)) continue;
            out += "Item: " + node->ToString() + "\n";
        }
        return out;
    }

private:
    void BreakLinks() {
        NodePtr node = std::move(Head);
        while (node) {
            NodePtr previous = std::move(node->Previous);
            node->Next = nullptr;
            if (previous == node) break;
            node = std::move(previous);
        }
    }
};

} // namespace qv
