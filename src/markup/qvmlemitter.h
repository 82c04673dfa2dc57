#pragma once
// Tree to text: what it writes reads back into the same tree.
#include <string>

#include "markup/qvml.h"

class QVMLEmitter
{
public:
    // The node at `depth` with its subtree; depth -1 writes only the children, at depth 0.
    static std::string emitNode(const QVMLNodePtr& node, int depth = 0);
};
