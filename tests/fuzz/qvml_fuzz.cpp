// libFuzzer target: any bytes parse into a tree or fail with QVMLException,
// and whatever parses is emitted and read back into the same text, every time.
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>

#include "markup/qvml.h"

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
    if (back->emit() != emitted)
        std::abort();
    return 0;
}
