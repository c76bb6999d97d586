// The stores' node pool: a node given back is handed out again, a table on it behaves as a plain
// one through inserts and erases, a thread keeps a bounded number of nodes and shares the rest,
// and the nodes of a thread that ended are taken by the next thread instead of new memory (the
// leak checker of the test build also sees that nothing the nodes point to is lost).
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <iterator>
#include <map>
#include <set>
#include <thread>
#include <vector>

#include "data/NodePool.h"

namespace {

template <class K, class V>
using PoolMap = std::map<K, V, std::less<K>, nodepool::Allocator<std::pair<const K, V>>>;

}  // namespace

TEST(NodePool, ANodeGivenBackIsHandedOutAgainAndArraysGoToTheHeap) {
    nodepool::Allocator<std::array<char, 72>> a;
    auto* p = a.allocate(1);
    a.deallocate(p, 1);
    auto* q = a.allocate(1);
    EXPECT_EQ(p, q);
    a.deallocate(q, 1);
    // More than one object at once is never taken from the list of single nodes.
    auto* many = a.allocate(3);
    EXPECT_NE(many, q);
    (*many)[0] = 'x';
    many[2][71] = 'y';
    a.deallocate(many, 3);
}

TEST(NodePool, ATableOnThePoolMatchesAPlainTableThroughInsertsAndErases) {
    PoolMap<int, long> pooled;
    std::map<int, long> plain;
    unsigned s = 7;
    for (int round = 0; round < 3; ++round) {
        // Far more nodes than a thread keeps, carved from small and huge blocks: the bound sends
        // the rest to the shared list.
        for (int i = 0; i < 3 * static_cast<int>(nodepool::kKept); ++i) {
            s = s * 1103515245u + 12345u;
            const int k = static_cast<int>(s % 20000);
            pooled[k] = i;
            plain[k] = i;
        }
        for (auto it = pooled.begin(); it != pooled.end();) it = it->first % 3 == round ? pooled.erase(it) : std::next(it);
        for (auto it = plain.begin(); it != plain.end();) it = it->first % 3 == round ? plain.erase(it) : std::next(it);
        ASSERT_EQ(pooled.size(), plain.size());
        EXPECT_TRUE(std::equal(pooled.begin(), pooled.end(), plain.begin(), plain.end()));
    }
    pooled.clear();
    pooled[1] = 2;
    EXPECT_EQ(pooled.at(1), 2);
}

TEST(NodePool, NodesOfAThreadThatEndedAreTakenByTheNextOneBeforeNewMemory) {
    // A node size of its own, so that no other test's nodes are on the lists.
    using Node = std::array<char, 328>;
    using List = nodepool::FreeList<sizeof(Node)>;
    nodepool::Allocator<Node> a;
    std::set<Node*> made;
    std::thread([&] {
        std::vector<Node*> nodes;
        for (int i = 0; i < 1000; ++i) nodes.push_back(a.allocate(1));
        for (Node* p : nodes) {
            EXPECT_EQ(reinterpret_cast<std::uintptr_t>(p) % __STDCPP_DEFAULT_NEW_ALIGNMENT__, 0u);
            (*p)[0] = 'a';
            (*p)[327] = 'z';
            made.insert(p);
            a.deallocate(p, 1);
        }
    }).join();
    EXPECT_EQ(made.size(), 1000u) << "no node handed out twice while held";
    EXPECT_EQ(List::SharedCount(), 1000u) << "the ended thread's list";
    std::thread([&] {
        std::vector<Node*> nodes;
        for (int i = 0; i < 1000; ++i) nodes.push_back(a.allocate(1));
        for (Node* p : nodes) EXPECT_TRUE(made.count(p)) << "a node of the first thread";
        for (Node* p : nodes) a.deallocate(p, 1);
    }).join();
    EXPECT_EQ(List::SharedCount(), 1000u);
}

TEST(NodePool, AThreadKeepsABoundedNumberOfNodesAndSharesTheRest) {
    using Node = std::array<char, 344>;
    using List = nodepool::FreeList<sizeof(Node)>;
    nodepool::Allocator<Node> a;
    const std::size_t before = List::SharedCount();
    std::thread([&] {
        std::vector<Node*> nodes;
        for (std::size_t i = 0; i < 3 * nodepool::kKept; ++i) nodes.push_back(a.allocate(1));
        std::set<Node*> distinct(nodes.begin(), nodes.end());
        EXPECT_EQ(distinct.size(), nodes.size());
        for (Node* p : nodes) a.deallocate(p, 1);
        // Past 2 * kKept the older half goes each time: the newest kKept stay here.
        EXPECT_EQ(List::SharedCount() - before, 2 * nodepool::kKept);
        // What this thread kept comes back first, without touching the shared list.
        const std::size_t shared = List::SharedCount();
        Node* again = a.allocate(1);
        EXPECT_EQ(List::SharedCount(), shared);
        a.deallocate(again, 1);
    }).join();
    EXPECT_EQ(List::SharedCount() - before, 3 * nodepool::kKept) << "every node is on a list once the thread ends";
}
