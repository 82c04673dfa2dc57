// Typing one byte at the end of a 4 KB multiline text field (insert and the
// layout pass), against the font's computeGlyphPositions over the same text.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "base/core/dispatcher.h"
#include "graphics/bitmapfont.h"
#include "graphics/fontmanager.h"
#include "ui/uitextedit.h"

namespace {

BitmapFontPtr makeFont()
{
    auto font = std::make_shared<BitmapFont>("bench");
    font->setGlyphHeight(14);
    font->setGlyphSpacing(Size(0, 0));
    for (int c = 32; c < 256; ++c)
        font->setGlyph(c, Rect((c % 16) * 8, (c / 16) * 14, 6, 14), Size(6, 14), Point(0, 0), 6);
    return font;
}

std::string multilineText()
{
    std::string out;
    while (out.size() < 4096)
        out += "the quick brown fox jumps over the lazy dog, again and again\n";
    out.resize(4096);
    return out;
}

void BM_TypeAtEnd(benchmark::State& state)
{
    g_fonts.setDefaultWidgetFont(makeFont());
    const std::string text = multilineText();
    auto edit = std::make_shared<UITextEdit>();
    edit->setMultiline(true);
    edit->setRect(Rect(0, 0, 400, 300));
    edit->setText(text);
    for (auto _ : state) {
        edit->setCursorPos(-1);
        edit->appendText("x");
        state.PauseTiming();
        edit->setText(text, true);
        state.ResumeTiming();
    }
    edit.reset();
    g_dispatcher.poll(); // deferred widget tasks must not outlive the statics they use
    g_fonts.setDefaultWidgetFont(nullptr);
}
BENCHMARK(BM_TypeAtEnd);

void BM_GlyphPositionsBaseline(benchmark::State& state)
{
    const BitmapFontPtr font = makeFont();
    const std::string text = multilineText() + "x";
    std::vector<Point> positions;
    Size box;
    for (auto _ : state) {
        font->computeGlyphPositions(text, Fw::AlignTopLeft, positions, &box);
        benchmark::DoNotOptimize(positions.data());
    }
}
BENCHMARK(BM_GlyphPositionsBaseline);

} // namespace
