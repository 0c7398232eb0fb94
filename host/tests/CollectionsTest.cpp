#include "host/helpers/CustomQueue.h"
#include "host/helpers/CustomStack.h"
#include "host/helpers/DoubleLinkedList.h"
#include "host/helpers/MultiMapDictionary.h"
#include "host/helpers/PriorityQueue.h"

#include "engine/Json.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

using qv::DoubleLinkedList;
using List = DoubleLinkedList<std::string>;

namespace {

std::vector<std::string> Items(const List& list) {
    std::vector<std::string> out;
    for (auto& item : list) out.push_back(item);
    return out;
}

// Walks both ways and checks the links agree.
void ExpectConsistent(const List& list) {
    std::vector<List::NodePtr> forward;
    for (auto n = list.Tail(); n; n = n->Next) forward.push_back(n);
    ASSERT_FALSE(forward.empty() && list.Head);
    if (forward.empty()) return;
    EXPECT_EQ(forward.back(), list.Head);
    EXPECT_EQ(forward.front()->Previous, nullptr);
    for (size_t i = 1; i < forward.size(); ++i) EXPECT_EQ(forward[i]->Previous, forward[i - 1]);
}

List XYZ() {
    List list;
    list.AddLast("X");
    list.AddLast("Y");
    list.AddLast("Z");
    return list;
}

} // namespace

TEST(DoubleLinkedList, HeadIsTheLastNodeAndPositionsCountFromTheFirst) {
    List list = XYZ();
    EXPECT_EQ(list.Head->Item, "Z");
    EXPECT_EQ(list.Tail()->Item, "X");
    EXPECT_EQ(list[0]->Item, "X");
    EXPECT_EQ(list[2]->Item, "Z");
    EXPECT_EQ(list[3], nullptr);
    EXPECT_EQ(list[-1], nullptr);
    EXPECT_EQ(list.count, 0); // only Count() maintains it
    EXPECT_EQ(list.Count(), 3);
    EXPECT_EQ(list.count, 3);
    EXPECT_EQ(list.ToString(), "Item: X\nItem: Y\nItem: Z\n");
    ExpectConsistent(list);

    List empty;
    EXPECT_TRUE(empty.IsEmpty());
    EXPECT_EQ(empty.Tail(), nullptr);
    EXPECT_EQ(empty.Count(), 0);
    EXPECT_EQ(empty.DeleteLast(), nullptr);
    EXPECT_EQ(empty.ToString(), "");
}

TEST(DoubleLinkedList, PositionalEdits) {
    struct Case {
        const char* name;
        std::function<List::NodePtr(List&)> edit;
        const char* result; // item of the returned node, nullptr for none
        std::vector<std::string> after;
        const char* head;
    } cases[] = {
        {"DeleteIndex(0)", [](List& l) { return l.DeleteIndex(0); }, "X", {"Y", "Z"}, "Z"},
        {"DeleteIndex(2)", [](List& l) { return l.DeleteIndex(2); }, "Z", {"X", "Y"}, "Y"},
        {"DeleteIndex(3)", [](List& l) { return l.DeleteIndex(3); }, nullptr, {"X", "Y", "Z"}, "Z"},
        {"DeleteLast", [](List& l) { return l.DeleteLast(); }, "Z", {"X", "Y"}, "Y"},
        {"InsertAfter(-5)", [](List& l) { return l.InsertAfter(-5, "N"); }, "N", {"X", "N", "Y", "Z"}, "Z"},
        {"InsertAfter(2)", [](List& l) { return l.InsertAfter(2, "N"); }, "N", {"X", "Y", "Z", "N"}, "N"},
        {"InsertAfter(7)", [](List& l) { return l.InsertAfter(7, "N"); }, nullptr, {"X", "Y", "Z"}, "Z"},
        {"InsertBefore(0)", [](List& l) { return l.InsertBefore(0, "N"); }, "N", {"N", "X", "Y", "Z"}, "Z"},
        {"InsertBefore(-1)", [](List& l) { return l.InsertBefore(-1, "N"); }, "N", {"N", "X", "Y", "Z"}, "Z"},
        {"InsertBefore(2)", [](List& l) { return l.InsertBefore(2, "N"); }, "N", {"X", "Y", "N", "Z"}, "Z"},
        {"InsertBefore(3)", [](List& l) { return l.InsertBefore(3, "N"); }, nullptr, {"X", "Y", "Z"}, "Z"},
        {"Replace(1)", [](List& l) { return l.Replace(1, "N"); }, "Y", {"X", "N", "Z"}, "Z"},
        {"Replace(2)", [](List& l) { return l.Replace(2, "N"); }, "Z", {"X", "Y", "N"}, "N"},
        {"Replace(0)", [](List& l) { return l.Replace(0, "N"); }, "X", {"N", "Y", "Z"}, "Z"},
        {"Replace(5)", [](List& l) { return l.Replace(5, "N"); }, nullptr, {"X", "Y", "Z"}, "Z"},
        {"InsertAfterNode", [](List& l) { return l.InsertAfterNode(l[1], std::make_shared<List::Node>("N")); },
         "Y", {"X", "Y", "N", "Z"}, "Z"},
        {"InsertAfterNode(last)", [](List& l) { return l.InsertAfterNode(l[2], std::make_shared<List::Node>("N")); },
         "Z", {"X", "Y", "Z", "N"}, "N"},
        {"InsertBeforeNode", [](List& l) { return l.InsertBeforeNode(l[1], std::make_shared<List::Node>("N")); },
         "N", {"X", "N", "Y", "Z"}, "Z"},
        {"InsertAfterNode(none)", [](List& l) { return l.InsertAfterNode(nullptr, std::make_shared<List::Node>("N")); },
         nullptr, {"X", "Y", "Z"}, "Z"},
        {"InsertBeforeNode(none)", [](List& l) { return l.InsertBeforeNode(l[0], nullptr); }, nullptr,
         {"X", "Y", "Z"}, "Z"},
        {"DeleteLink", [](List& l) { return l.DeleteLink(l[1]); }, "Y", {"X", "Z"}, "Z"},
        {"DeleteLink(none)", [](List& l) { return l.DeleteLink(nullptr); }, nullptr, {"X", "Y", "Z"}, "Z"},
    };
    for (auto& c : cases) {
        List list = XYZ();
        auto result = c.edit(list);
        if (c.result) {
            ASSERT_NE(result, nullptr) << c.name;
            EXPECT_EQ(result->Item, c.result) << c.name;
        } else {
            EXPECT_EQ(result, nullptr) << c.name;
        }
        EXPECT_EQ(Items(list), c.after) << c.name;
        EXPECT_EQ(list.Head->Item, c.head) << c.name;
        ExpectConsistent(list);
    }
}

TEST(DoubleLinkedList, RemovedNodesKeepTheirStaleLinks) {
    List list = XYZ();
    auto y = list.DeleteIndex(1);
    EXPECT_EQ(y->Previous->Item, "X");
    EXPECT_EQ(y->Next->Item, "Z");
    auto z = list.DeleteLast();
    EXPECT_EQ(z->Previous->Item, "X");
}

TEST(DoubleLinkedList, DeletingTheOnlyNodeEmptiesTheList) {
    List list;
    list.AddLast("X");
    EXPECT_EQ(list.DeleteIndex(0)->Item, "X");
    EXPECT_TRUE(list.IsEmpty());
    list.AddLast("Y");
    EXPECT_EQ(Items(list), std::vector<std::string>{"Y"});
}

TEST(DoubleLinkedList, MovingAnEntryLinksAroundTheTargetNode) {
    // From the source position to the target one: unlink, then link after the target node when
    // moving forward and before it when moving back.
    auto move = [](List& list, int from, int to) {
        auto target = list[to];
        auto node = list.DeleteIndex(from);
        if (from < to) list.LinkAfter(target, node);
        else list.LinkBefore(target, node);
    };
    List a = XYZ();
    move(a, 2, 1);
    EXPECT_EQ(Items(a), (std::vector<std::string>{"X", "Z", "Y"}));
    EXPECT_EQ(a.Head->Item, "Y");
    ExpectConsistent(a);

    List b = XYZ();
    move(b, 0, 2);
    EXPECT_EQ(Items(b), (std::vector<std::string>{"Y", "Z", "X"}));
    EXPECT_EQ(b.Head->Item, "X");
    ExpectConsistent(b);

    List c = XYZ();
    move(c, 2, 0);
    EXPECT_EQ(Items(c), (std::vector<std::string>{"Z", "X", "Y"}));
    EXPECT_EQ(c.Head->Item, "Y");
    ExpectConsistent(c);
}

TEST(DoubleLinkedList, LinkingBeforeTheNodeThatFollowedItMakesThatNodeHead) {
    List list = XYZ();
    auto y = list[1];
    auto z = list[2];
    list.LinkBefore(y, z); // Z sat directly after Y
    EXPECT_EQ(list.Head, y);
    EXPECT_EQ(y->Next, nullptr);
    EXPECT_EQ(Items(list), (std::vector<std::string>{"X", "Z", "Y"}));
}

TEST(DoubleLinkedList, SelfLinkedPreviousIsTheFirstNodeAndIsCleared) {
    List list = XYZ();
    auto x = list[0];
    auto y = list[1];
    y->Previous = y;
    EXPECT_EQ(list.Tail(), y);
    EXPECT_EQ(y->Previous, nullptr);
    EXPECT_EQ(Items(list), (std::vector<std::string>{"Y", "Z"}));
    x->Next = nullptr; // x is no longer reachable from the list
}

TEST(DoubleLinkedList, NoneItemsAreSkipped) {
    DoubleLinkedList<std::shared_ptr<int>> list;
    list.AddLast(nullptr);
    list.AddLast(nullptr);
    EXPECT_EQ(list.begin(), list.end());
    EXPECT_EQ(list.ToString(), "");
    EXPECT_EQ(list.Count(), 2);
    list.AddLast(std::make_shared<int>(7));
    list.AddLast(nullptr);
    list.AddLast(std::make_shared<int>(8));
    std::vector<int> seen;
    for (auto& p : list) seen.push_back(*p);
    EXPECT_EQ(seen, (std::vector<int>{7, 8}));
    EXPECT_EQ(list.ToString(), "Item: 7\nItem: 8\n");

    int calls = 0;
    auto found = list.ApplyCommandToList([&](const auto& node) -> decltype(list)::NodePtr {
        ++calls;
        return *node->Item == 8 ? node : nullptr;
    });
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(*found->Item, 8);
    EXPECT_EQ(calls, 2); // nodes without an item are not offered
    EXPECT_EQ(list.ApplyCommandToList([](const auto&) { return decltype(list)::NodePtr(); }), nullptr);

    DoubleLinkedList<engine::Json> json;
    json.AddLast(engine::Json());
    json.AddLast(engine::Json{{"a", 1}});
    EXPECT_EQ(json.ToString(), "Item: {\"a\":1}\n");
}

TEST(DoubleLinkedList, NodesAreFreedWithTheList) {
    std::weak_ptr<List::Node> first;
    {
        List list = XYZ();
        first = list.Tail();
    }
    EXPECT_TRUE(first.expired());
}

TEST(MultiMapDictionary, ListsPerKeyInFirstAddedOrder) {
    qv::MultiMapDictionary<std::string, int> map;
    map.Add("b", 1);
    map.Add("a", 2);
    map.Add("b", 3);
    EXPECT_EQ(map.Keys(), (std::vector<std::string>{"b", "a"}));
    EXPECT_EQ(map["b"], (std::vector<int>{1, 3}));
    EXPECT_EQ(map.GetItem("b", 1), 3);
    EXPECT_THROW(map.GetItem("b", 2), std::out_of_range);
    EXPECT_THROW(map.GetItem("b", -1), std::out_of_range);

    EXPECT_EQ(map.GetItem("new", 5), 0); // default, and the key is not added
    EXPECT_FALSE(map.ContainsKey("new"));
    EXPECT_TRUE(map["new"].empty());
    EXPECT_TRUE(map.ContainsKey("new"));

    auto& list = map["a"];
    map.Add("c", 9); // a new key leaves references to other lists valid
    list.push_back(4);
    EXPECT_EQ(map.GetItem("a", 1), 4);

    map.ClearItemsForKey("b");
    EXPECT_TRUE(map.ContainsKey("b"));
    EXPECT_TRUE(map["b"].empty());
    map.ClearItemsForKey("zzz");
    EXPECT_FALSE(map.ContainsKey("zzz"));
    map.Clear();
    EXPECT_TRUE(map.Keys().empty());
}

TEST(CustomQueueAndStack, OrderRemoveAndEmptyReads) {
    qv::CustomQueue<int> queue;
    qv::CustomStack<int> stack;
    for (int v : {1, 2, 3, 2}) {
        queue.Enqueue(v);
        stack.Push(v);
    }
    EXPECT_EQ(queue.Peek(), 1);
    EXPECT_EQ(stack.Peek(), 2);
    EXPECT_TRUE(queue.Remove(2));
    EXPECT_TRUE(stack.Remove(2));
    EXPECT_EQ(queue.Values, (std::vector<int>{1, 3, 2}));
    EXPECT_EQ(stack.Values, (std::vector<int>{1, 3, 2})); // the first from the bottom went
    EXPECT_FALSE(queue.Remove(7));
    EXPECT_FALSE(stack.Remove(7));
    EXPECT_EQ(queue.Dequeue(), 1);
    EXPECT_EQ(stack.Pop(), 2);
    EXPECT_EQ(queue.NumItems(), 2);
    EXPECT_EQ(stack.NumItems(), 2);
    queue.Clear();
    stack.Clear();
    EXPECT_EQ(queue.Dequeue(), 0);
    EXPECT_EQ(queue.Peek(), 0);
    EXPECT_EQ(stack.Pop(), 0);
    EXPECT_EQ(stack.Peek(), 0);

    qv::CustomQueue<std::shared_ptr<int>> objects;
    auto a = std::make_shared<int>(1), b = std::make_shared<int>(1);
    objects.Enqueue(a);
    EXPECT_FALSE(objects.Remove(b)); // identity, not value
    EXPECT_TRUE(objects.Remove(a));
    EXPECT_EQ(objects.Dequeue(), nullptr);
}

TEST(PriorityQueue, HighestFirstEarliestAmongEquals) {
    qv::PriorityQueue<std::string> queue;
    EXPECT_THROW(queue.Peek(), std::out_of_range);
    std::string value;
    int32_t priority = 0;
    EXPECT_THROW(queue.Dequeue(value, priority), std::out_of_range);

    queue.Enqueue("a", 1);
    queue.Enqueue("b", 4);
    queue.Enqueue("c", 4);
    EXPECT_EQ(queue.Peek(), "b");
    std::vector<std::pair<std::string, int32_t>> order;
    while (queue.NumItems() > 0) {
        queue.Dequeue(value, priority);
        order.emplace_back(value, priority);
    }
    EXPECT_EQ(order, (std::vector<std::pair<std::string, int32_t>>{{"b", 4}, {"c", 4}, {"a", 1}}));

    for (auto [v, p] : {std::pair{"x", -5}, {"y", 0}, {"x", 3}, {"z", 0}}) queue.Enqueue(v, p);
    queue.RemoveEntry([](const std::string& v) { return v == "x"; });
    EXPECT_EQ(queue.GetValues(), (std::vector<std::string>{"y", "x", "z"}));
    EXPECT_EQ(queue.Priorities, (std::vector<int32_t>{0, 3, 0}));
    queue.RemoveEntry([](const std::string&) { return false; });
    EXPECT_EQ(queue.NumItems(), 3);
    queue.Clear();
    EXPECT_EQ(queue.NumItems(), 0);
}
