#pragma once
// How wrapText breaks lines: the "word-break", "overflow-wrap" and "hyphens"
// style words of the widgets, and the special characters it honours.
#include <string>
#include <string_view>

struct TextWrapOptions
{
    enum WordBreak { WORD_BREAK_NORMAL = 0, WORD_BREAK_ALL = 1, WORD_BREAK_KEEP_ALL = 2 };
    enum OverflowWrap { OVERFLOW_NORMAL = 0, OVERFLOW_BREAK_WORD = 1, OVERFLOW_ANYWHERE = 2 };
    enum Hyphens { HYPHENS_NONE = 0, HYPHENS_MANUAL = 1, HYPHENS_AUTO = 2 };

    int wordBreak = WORD_BREAK_NORMAL;
    int overflowWrap = OVERFLOW_BREAK_WORD;
    int hyphens = HYPHENS_MANUAL;
    bool honorNbsp = true;
    bool honorSoftHyphen = true;
    bool honorZeroWidthSpace = true;
    bool honorWordJoiner = true;
    bool keepCJK = false;
    std::string lang;

    // Style words; anything unknown gives the CSS initial value.
    static int translateWordBreak(std::string_view word);
    static int translateOverflowWrap(std::string_view word);
    static int translateHyphens(std::string_view word);
};
