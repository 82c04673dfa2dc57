/*
 * Exceptions are built from a pattern with {} placeholders or from plain text, and what() must
 * return the finished message, also when caught through a base class or after a copy.
 */
#include <gtest/gtest.h>

#include "base/stdext/exception.h"

TEST(StdextException, FormatsAtConstruction)
{
    stdext::exception e("unable to open file '{}': {}", std::string("a.lua"), "not found");
    EXPECT_STREQ(e.what(), "unable to open file 'a.lua': not found");
    stdext::exception v("Protocol version {} not supported", uint16_t(1100));
    EXPECT_STREQ(v.what(), "Protocol version 1100 not supported");
    // With no arguments the text is not read as a pattern, so braces stay as they are.
    EXPECT_STREQ(stdext::exception("{not a format}").what(), "{not a format}");
}

TEST(StdextException, CastExceptionMessage)
{
    EXPECT_THROW(stdext::throw_cast_exception(), stdext::cast_exception);
    try {
        stdext::throw_cast_exception();
    } catch (const stdext::exception& e) {
        EXPECT_STREQ(e.what(), "failed to cast value");
    }
}

TEST(StdextException, SmallIntegersFormatAsNumbers)
{
    // A uint8_t is a character type, which could otherwise come out as the letter A.
    EXPECT_STREQ(stdext::exception("unknown opcode {}", uint8_t(65)).what(), "unknown opcode 65");
    const stdext::string_error original("Invalid hexadecimal input");
    const stdext::string_error copy = original; // a copy owns its own message
    EXPECT_STREQ(copy.what(), "Invalid hexadecimal input");
    // On two char pointers this compares addresses, not text.
    EXPECT_NE(copy.what(), original.what());
    try {
        throw copy;
    } catch (const std::exception& e) {
        EXPECT_STREQ(e.what(), "Invalid hexadecimal input");
    }
}
