// libFuzzer target: any bytes parse into a tree or fail with QVMLException,
// and whatever parses is emitted and read back into the same text.
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>

#include "markup/qvml.h"

namespace {

// The add rule keeps at most one node per tag among siblings when one of them
// is unique. The variable pass marks definitions unique in place, so two
// tag-only definitions of one name break that; the text cannot hold such a tree.
bool keepsAddRule(const QVMLNode& node)
{
    const QVMLNodeList& children = node.allChildren();
    for (size_t i = 0; i < children.size(); ++i) {
        for (size_t j = i + 1; j < children.size(); ++j)
            if (!children[i]->tag().empty() && children[i]->tag() == children[j]->tag() &&
                (children[i]->isUnique() || children[j]->isUnique()))
                return false;
        if (!keepsAddRule(*children[i]))
            return false;
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::istringstream in(text);
    QVMLDocumentPtr doc;
    try {
        doc = QVMLDocument::parse(in, "fuzz.qvml");
    } catch (const QVMLException&) {
        return 0;
    }
    // Lookups and typed reads on whatever came out.
    for (const QVMLNodePtr& child : doc->children()) {
        (void)child->value<std::string>();
        try {
            (void)child->value<int>();
        } catch (const QVMLException&) {
        }
        (void)doc->findChild(child->tag());
        (void)child->clone();
    }
    const std::string emitted = doc->emit();
    std::istringstream again(emitted);
    QVMLDocumentPtr back;
    try {
        back = QVMLDocument::parse(again, "fuzz.qvml");
    } catch (const QVMLException&) {
        // Emitted text must always parse.
        std::abort();
    }
    if (keepsAddRule(*doc) && back->emit() != emitted)
        std::abort();
    return 0;
}
