#pragma once
// The node tables of the path searches: position to node, an entry without a
// node being a blocked square. findPath and the asynchronous search use an
// open-addressing table over the mixed hash; findEveryPath a chained table
// over the plain one.
#include <unordered_map>

#include <absl/container/flat_hash_map.h>

#include "world/pathfinding.h"
#include "world/positionhasher.h"

using PathNodeMap = absl::flat_hash_map<Position, Node*, MixedPositionHasher>;
using EveryPathNodeMap = std::unordered_map<Position, Node*, PositionHasher>;
