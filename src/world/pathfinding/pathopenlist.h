#pragma once
// The open list of the path searches: (node, estimate) pairs in a binary heap
// under std::push_heap and std::pop_heap with "estimate greater", so the
// smallest estimate is on top. Equal estimates resolve by the standard sift:
// a pushed pair stays below an equal parent, and popping moves the right child
// up when both children are equal. That order picks among equally good paths,
// and the chosen path is what reaches the server. Stale pairs stay in place.
#include <algorithm>
#include <cstddef>
#include <utility>
#include <vector>

struct Node;

struct EstimateGreater
{
    bool operator()(const std::pair<Node*, float>& a, const std::pair<Node*, float>& b) const
    {
        return a.second > b.second;
    }
};

// Greater is a parameter so tests can count and watch the comparisons.
template<typename Greater = EstimateGreater>
class PathOpenList
{
public:
    using Entry = std::pair<Node*, float>;

    explicit PathOpenList(Greater greater = {}) : m_greater(greater) {}

    bool empty() const { return m_heap.empty(); }
    std::size_t size() const { return m_heap.size(); }
    void reserve(std::size_t n) { m_heap.reserve(n); }
    // Empty, keeping the storage for the next search.
    void clear() { m_heap.clear(); }

    void push(Node* node, float estimate)
    {
        m_heap.emplace_back(node, estimate);
        std::push_heap(m_heap.begin(), m_heap.end(), m_greater);
    }
    // The pair with the smallest estimate; the list must not be empty.
    Entry pop()
    {
        std::pop_heap(m_heap.begin(), m_heap.end(), m_greater);
        const Entry top = m_heap.back();
        m_heap.pop_back();
        return top;
    }
    // The heap array in its stored order.
    const std::vector<Entry>& entries() const { return m_heap; }

private:
    std::vector<Entry> m_heap;
    Greater m_greater;
};
