#pragma once
// The inherited values spread by one style sheet's writes, worked out after
// all of its rules: every node then takes only the value that spreading at
// each write would have left on it, instead of one write per spreading
// ancestor. Used by applyStyleSheet.
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "html/htmlnode.h"

class InheritedSpread
{
public:
    // An own write of an inherited property took place on node; source is the
    // HTML id it spreads under, or null when it spreads nothing. The strings
    // must outlive apply().
    void ownWrite(HtmlNode& node, const std::string& group, const std::string& property, const std::string& value,
                  bool important, const std::string* source);
    // Writes the spread values into the tree under root.
    void apply(HtmlNode& root);

private:
    static constexpr int64_t kNever = INT64_MAX;
    static constexpr uint32_t kNone = UINT32_MAX;
    struct Event
    {
        int64_t time;
        const std::string* value;
        const std::string* source;
        uint32_t next = kNone; // the next event of the same node
    };
    struct NodeTimes
    {
        int64_t lastWrite = -1;
        int64_t importantSince = kNever;
        uint32_t first = kNone, last = kNone; // its events
    };
    struct Key
    {
        std::string group, property;
        std::vector<Event> events; // in time order
        std::vector<NodeTimes> times;
        std::vector<uint32_t> slotOf; // node number -> index in times
    };
    struct FlatNode
    {
        HtmlNode* node;
        uint32_t parent; // index in the flat tree, kNone for the root
        uint32_t number; // node number, kNone when no write named it
    };
    Key& key(const std::string& group, const std::string& property);
    void applyKey(const std::vector<FlatNode>& flat, Key& key);

    int64_t m_time = 0;
    std::vector<Key> m_keys; // few: a linear search beats hashing two strings
    std::unordered_map<const HtmlNode*, uint32_t> m_numbers;
};
