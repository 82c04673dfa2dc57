// Trees read from text are emitted to text that reads back into the same tree
// (the same text again): a settings file does not change by loading and saving.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "markup/qvml.h"

namespace {

std::string emitParsed(const std::string& text)
{
    std::istringstream in(text);
    return QVMLDocument::parse(in, "roundtrip.qvml")->emit();
}

TEST(RoundTrip, DefinitionsWithoutValuesFollowTheUniqueRule)
{
    const char* cases[] = {
        "&\n&",               // found by fuzzing: two children, then one
        "&x\n&x\nv: $x\n",
        "&x\n  a\n&x\n  b\n",
        "&x: 1\n&x\ny: $x\n",
        "a\n  &v\n  &v\n  b: $v\n",
    };
    for (const char* text : cases) {
        const std::string once = emitParsed(text);
        const std::string twice = emitParsed(once);
        EXPECT_EQ(twice, once) << "input:\n" << text;
        EXPECT_EQ(emitParsed(twice), twice) << "input:\n" << text;
    }
    std::istringstream in("&\n&");
    EXPECT_EQ(QVMLDocument::parse(in, "two")->size(), 1);
}

} // namespace
