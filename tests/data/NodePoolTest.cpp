// The stores' node pool: a node given back is handed out again, a table on it behaves as a plain
// one through inserts and erases, the keeping is bounded, and the nodes a thread kept go back to
// the heap when the thread ends (the leak checker of the test build would report them otherwise).
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <iterator>
#include <map>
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
        // Far more nodes than a thread keeps: the bound sends the rest to the heap.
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

TEST(NodePool, NodesKeptByAThreadGoBackToTheHeapWhenItEnds) {
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([t] {
            PoolMap<int, std::array<int, 5>> m;
            for (int i = 0; i < 1000 + t; ++i) m[i] = {i, i, i, i, i};
            m.clear();  // every node onto this thread's list, freed when the thread ends
        });
    for (std::thread& th : threads) th.join();
    SUCCEED();
}
