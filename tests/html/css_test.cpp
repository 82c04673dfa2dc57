// The style sheet parser: sheet text to rules, their base selectors, widget
// states and declarations.
#include <gtest/gtest.h>

#include <string>

#include "html/cssdetail.h"

namespace {

// "base[state,!negated] | base2 {property:value!; ...}" per rule, one a line;
// "!" after a value marks it important.
std::string cssDescribe(const css::StyleSheet& sheet)
{
    std::string out;
    for (const css::Rule& rule : sheet.rules) {
        if (!out.empty())
            out += '\n';
        for (size_t i = 0; i < rule.selectors.size(); ++i) {
            out += (i ? " | " : "") + rule.selectors[i];
            // Conditions run parallel to the selectors. at() throws if a selector has no list of
            // its own, even an empty one.
            const auto& conditions = rule.stateConditions.at(i);
            // The bracket is opened by the first condition and closed only if there was one, so a
            // selector without states prints bare.
            for (size_t c = 0; c < conditions.size(); ++c)
                out += (c ? "," : "[") + std::string(conditions[c].negated ? "!" : "") + conditions[c].name;
            if (!conditions.empty())
                out += ']';
        }
        // A rule without declarations prints as "a {}", which sets it apart from a dropped rule,
        // for which nothing is printed.
        out += " {";
        for (size_t d = 0; d < rule.declarations.size(); ++d) {
            const css::Declaration& decl = rule.declarations[d];
            out += (d ? "; " : "") + decl.property + ":" + decl.value + (decl.important ? "!" : "");
        }
        out += '}';
    }
    return out;
}

struct CssCase
{
    const char* text;
    const char* expected;
};

// Compares whole sheets as text, so an extra rule, a lost one or a changed order fails too.
void expectSheets(std::initializer_list<CssCase> cases)
{
    for (const CssCase& c : cases)
        EXPECT_EQ(cssDescribe(css::parse(c.text)), c.expected) << "sheet: " << c.text;
}

TEST(CssParse, RulesAndBlocks)
{
    // Rules inside @media and @supports come out flat, in source order and without their
    // condition; @import, @charset and @font-face leave nothing. A block with no selector is
    // dropped, but one with no declarations is kept. A body cut off by the end of the text still
    // counts, as "b { y: 2" does. The last brace of each expected rule is written by cssDescribe
    // and need not stand in the sheet.
    expectSheets({
        {"a:hover, b { color: red }", "a[hover] | b {color:red}"},
        {"@media screen { a { x: 1 } } b { y: 2 }", "a {x:1}\nb {y:2}"},
        {"@import url(x.css); a { x: 1 }", "a {x:1}"},
        {"@charset \"utf-8\"; @media (min-width: 10px) { @supports (x: y) { p { q: r } } } s { t: u }", "p {q:r}\ns {t:u}"},
        {"@font-face { font-family: f; src: url(x) } a {}", "a {}"},
        {"a {}", "a {}"},
        {" { x: 1 } b { y: 2 }", "b {y:2}"},
        {"  , ,\t { x: 1 }", ""},
        {"a,,b {}", "a | b {}"},
        {"a { b { c: d } }", "a {}"},
        {"a { x: 1 } /* b { y: 2 }", "a {x:1}"},
        {"a { x: 1 } b { y: 2", "a {x:1}\nb {y:2}"},
        {"a { x: 1 } @import \"never closed\"", "a {x:1}"},
        {"a { x: 1 } trailing words", "a {x:1}"},
        // Comments open inside strings too; the unclosed string then runs to the end.
        {"a { content: \"/*\"; } b { c: d } */ e { f: g }", "a {content:\" e { f: g }}"},
        // Braces inside strings do not close a block.
        {"a { content: \"}\" } b { c: d }", "a {content:\"}\"}\nb {c:d}"},
        // A stray closing bracket joins every later comma into one selector.
        {"a), b, c {}", "a), b, c {}"},
        {"x } y ; z { w: 1 }", "x } y ; z {w:1}"},
        {"/* lead */ p /* mid */ { /* in */ q: r /* tail */ }", "p {q:r}"},
        {"", ""},
    });
}

TEST(CssParse, Declarations)
{
    // Names are lowercased and lose one leading "--", so "---x" becomes "-x"; values keep their
    // case. Only a closing "!important" in one piece is taken off, and only once:
    // "1!important!important" leaves the value "1!important", marked important. A semicolon inside
    // brackets or quotes does not end a value. Repeated properties are all kept in order, so the
    // choice between them falls to the cascade.
    expectSheets({
        {"a { COLOR  : Red !IMPORTANT }", "a {color:Red!}"},
        {"a { width: calc(1px; 2px); height: 3px }", "a {width:calc(1px; 2px); height:3px}"},
        {"a { content: \"x;y\"; b: 1 }", "a {content:\"x;y\"; b:1}"},
        {"a { content: 'it\\'s;'; b: 1 }", "a {content:'it\\'s;'; b:1}"},
        {"a { grid: [x;y] z; k: {p;q} r; s: 2 }", "a {grid:[x;y] z; k:{p;q} r; s:2}"},
        {"a { --My-Var: 4 }", "a {my-var:4}"},
        {"a { --: 4; ---x: 5 }", "a {:4; -x:5}"},
        {"a { x: 1;; y: 2; junk }", "a {x:1; y:2}"},
        {"a { : 1; x: 2 }", "a {x:2}"},
        {"a { x: }", "a {x:}"},
        {"a { x: 1 ! important; y: a !important b; z: !important }", "a {x:1 ! important; y:a !important b; z:!}"},
        {"a { x: 1!important!important }", "a {x:1!important!}"},
        {"a { x:\n  multi\n  line\n; y: é日本 }", "a {x:multi\n  line; y:é日本}"},
        {"a { b: c; b: d }", "a {b:c; b:d}"},
        {"a { url: url(http://x/y.png) }", "a {url:url(http://x/y.png)}"},
        // Unbalanced brackets keep the rest of the body in the value.
        {"a { x: f(1; y: 2 }", "a {x:f(1; y: 2}"},
        {"a { x: 1) ; y: 2 }", "a {x:1) ; y: 2}"},
    });
}

TEST(CssParse, SelectorsAndStates)
{
    // Widget states are taken out of the selector and listed beside it. A state on any part counts
    // for the whole: "input:CHECKED ~ label" becomes "input ~ label" with checked. Inside :not a
    // state is negated, and a second :not does not turn it back: ":not(:not(:hover))" still gives
    // "!hover". Structural pseudo-classes such as :nth-child stay in the base, unknown ones and
    // pseudo-elements are dropped, and a selector left empty becomes "*".
    expectSheets({
        {"button:hover {}", "button[hover] {}"},
        {"li:first-child:focus {}", "li:first-child[focus] {}"},
        {":not(:disabled) {}", "*[!disabled] {}"},
        {"div:not(.x:hover) {}", "div:not(.x)[!hover] {}"},
        {"p::before {}", "p {}"},
        {"p::after:hover {}", "p[hover] {}"},
        {"input:CHECKED ~ label {}", "input ~ label[checked] {}"},
        {":not(:hover):not(:focus) {}", "*[!hover,!focus] {}"},
        {"div:is(:hover, .c) {}", "div:is(.c)[hover] {}"},
        {":not(:not(:hover)) {}", "*[!hover] {}"},
        {"a:has(:focus), b:where(:active, :checked) {}", "a[focus] | b[active,checked] {}"},
        {"ul:has(> li.x, *, :hover) {}", "ul:has(> li.x)[hover] {}"},
        {"li:nth-child(2n+1):hover {}", "li:nth-child(2n+1)[hover] {}"},
        {"li:NTH-LAST-OF-TYPE(2N) {}", "li:nth-last-of-type(2N) {}"},
        {"a:first {}", "a {}"},
        {"p:lang(en) b:root {}", "p b:root {}"},
        {"a:hover:hover {}", "a[hover,hover] {}"},
        {"a:hover(x) {}", "a[hover] {}"},
        {"a:focus-visible, b:focus-within, c:enabled, d:pressed, e:dragging {}",
         "a[focus-visible] | b[focus-within] | c[enabled] | d[pressed] | e[dragging] {}"},
        {"a[title=\":hover, b\"]:active {}", "a[title=\":hover, b\"][active] {}"},
        {"a[x=\"q\\\"]:hover\"] {}", "a[x=\"q\\\"]:hover\"] {}"},
        {"a[x[y]:hover] b {}", "a[x[y]:hover] b {}"},
        {"a:not(:hover {}", "a[!hover] {}"},
        {":hover {}", "*[hover] {}"},
        {"::selection, :unknown {}", "* | * {}"},
    });
}

TEST(CssParse, DetailSteps)
{
    using namespace css::detail;
    // A closed comment vanishes without leaving a space, and an unclosed one takes the rest of the
    // text.
    EXPECT_EQ(stripComments("a/* x */b/**/c/*"), "abc");
    // Quotes do not shield a comment: it opens inside the string and takes the closing quote with
    // it.
    EXPECT_EQ(stripComments("'/*' x */y"), "'y");
    // Commas in brackets or quotes do not split; the pieces are trimmed and empty ones dropped.
    EXPECT_EQ(css::detail::splitSelectorList(" a , b(c,d) ,[e=',']  ,, \"f,g\" "),
              (std::vector<std::string>{"a", "b(c,d)", "[e=',']", "\"f,g\""}));
    // The stray "}" takes the depth below zero, so the first comma does not split. The "{" brings
    // it back to zero and the second one does.
    EXPECT_EQ(css::detail::splitSelectorList("a}, b{, c"), (std::vector<std::string>{"a}, b{", "c"}));

    // One level is split at a time: the inner "a{}" stays raw text in the body of @media. "@x;"
    // has no block and gives no entry.
    const std::vector<RawBlock> blocks = splitBlocks(" @media  x and y { a{} } b { c } @x;");
    ASSERT_EQ(blocks.size(), 2u);
    EXPECT_TRUE(blocks[0].atRule);
    EXPECT_EQ(blocks[0].prelude, "@media  x and y");
    EXPECT_EQ(blocks[0].selectorText, "");
    EXPECT_EQ(blocks[0].body, " a{} ");
    EXPECT_FALSE(blocks[1].atRule);
    // An ordinary block's selector text keeps its trailing space, while the prelude above was
    // trimmed.
    EXPECT_EQ(blocks[1].selectorText, "b ");
    EXPECT_EQ(blocks[1].body, " c ");

    // Found states are appended, so what the caller already holds must survive. The last argument
    // says that the text stands inside a negation.
    std::vector<css::StateCondition> conditions{{"kept", false}};
    collectStateConditions("a:focus", conditions, true);
    ASSERT_EQ(conditions.size(), 2u);
    EXPECT_EQ(conditions[1].name, "focus");
    EXPECT_TRUE(conditions[1].negated);

    // Nothing but the state was there, so "*" takes its place to keep the selector matchable.
    EXPECT_EQ(baseSelector("  :hover  "), "*");
    // Only the ends are trimmed; spaces around a combinator stay as written.
    EXPECT_EQ(baseSelector(" a  >  b:hover "), "a  >  b");
}

// Each level holds a rule and the next level; a last rule stands after them all.
std::string nestedMedia(int levels)
{
    // For two levels this gives "@media x { r1 { p: 1 } @media x { r2 { p: 2 } }} last { p: 0 }".
    std::string text;
    for (int i = 1; i <= levels; ++i)
        text += "@media x { r" + std::to_string(i) + " { p: " + std::to_string(i) + " } ";
    text.append(levels, '}');
    return text + " last { p: 0 }";
}

TEST(CssParse, DeepAtRulesAreCut)
{
    const css::StyleSheet sheet = css::parse(nestedMedia(10000));
    // One rule for each level up to the limit, plus "last". The braces of the levels cut off must
    // still be paired, or "last" would be swallowed with them.
    ASSERT_EQ(sheet.rules.size(), static_cast<size_t>(css::kMaxCssNesting) + 1);
    for (int i = 0; i < css::kMaxCssNesting; ++i)
        EXPECT_EQ(sheet.rules[i].selectors.at(0), "r" + std::to_string(i + 1));
    EXPECT_EQ(sheet.rules.back().selectors.at(0), "last");
    // Up to the limit nothing is lost.
    EXPECT_EQ(css::parse(nestedMedia(css::kMaxCssNesting)).rules.size(), static_cast<size_t>(css::kMaxCssNesting) + 1);
}

TEST(CssParse, DeepPseudoClassesAreNotLookedInto)
{
    std::string deep;
    // The parentheses are never closed, so the parser also has to cope with an argument that runs
    // to the end of the selector.
    for (int i = 0; i < 10000; ++i)
        deep += ":not(";
    deep += ":hover";
    const css::StyleSheet sheet = css::parse("a" + deep + " {}");
    ASSERT_EQ(sheet.rules.size(), 1u);
    // Beyond the limit the argument is left to the matcher, whole.
    EXPECT_TRUE(sheet.rules[0].selectors.at(0).starts_with("a"));
    // :hover lies below the limit, so it is not taken out as a state.
    EXPECT_TRUE(sheet.rules[0].stateConditions.at(0).empty());

    std::string shallow = "a", close;
    // Exactly as many levels as the limit allows. The closing parentheses are gathered apart, so
    // that the innermost argument can be put between the two.
    for (int i = 0; i < css::kMaxCssNesting; ++i) {
        shallow += ":not(";
        close += ')';
    }
    const css::Rule rule = css::parse(shallow + ".k:hover" + close + " {}").rules.at(0);
    // At the limit itself the innermost argument is still looked into: :hover is gone from the
    // base and .k stays.
    EXPECT_EQ(rule.selectors.at(0), shallow + ".k" + close);
    ASSERT_EQ(rule.stateConditions.at(0).size(), 1u);
    // One negated condition comes out however many :not surround it, so the test does not depend
    // on the limit being odd or even.
    EXPECT_TRUE(rule.stateConditions[0][0].negated);
}

} // namespace
