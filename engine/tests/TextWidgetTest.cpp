// Text shaping and layout (Latin, Arabic joining forms, mixed directions, wrapping), and the
// canvas with its image and text widgets.
#include "engine/Canvas.h"
#include "engine/Font.h"
#include "engine/ImageWidget.h"
#include "engine/Object.h"
#include "engine/Scene.h"
#include "engine/TextWidget.h"
#include "engine/Transform.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace engine {
namespace {

// A fatal failure in SetUp keeps GoogleTest from running the test body, so the tests may use font
// without checking it for null.
class FontTest : public ::testing::Test {
protected:
    void SetUp() override {
        font = Font::Default();
        ASSERT_NE(font, nullptr) << "needs " << Font::DefaultFile();
    }
    std::shared_ptr<Font> font;
};

// The 651-unit blank expected further down is a figure of this face, so the tests depend on which
// font is the default.
TEST_F(FontTest, DefaultIsDejaVuSans) { EXPECT_EQ(font->FamilyName(), "DejaVu Sans"); }

TEST_F(FontTest, LatinShapesOneGlyphPerLetterAtTheFontsAdvances) {
    const std::string text = "Hello, world";
    const ShapedLine line = font->ShapeLine(text, 32);
    // Fatal on mismatch, because the loop below indexes glyphs by the length of the text.
    ASSERT_EQ(line.glyphs.size(), text.size());
    float pen = 0.0f;
    for (std::size_t i = 0; i < text.size(); ++i) {
        EXPECT_EQ(line.glyphs[i].glyph, font->GlyphIndex(static_cast<char32_t>(text[i]))) << i;
        // A cluster is the byte offset of the source character. The text is ASCII, so offset and
        // letter number coincide here.
        EXPECT_EQ(line.glyphs[i].cluster, i);
        EXPECT_FLOAT_EQ(line.glyphs[i].x, pen);
        pen += line.glyphs[i].advance;
    }
    EXPECT_FLOAT_EQ(line.width, pen);
    EXPECT_GT(line.width, 100.0f);
    // An upper bound of one em per letter: 12 letters at size 32 give 384 pixels.
    EXPECT_LT(line.width, 32.0f * text.size());

    // At one pixel per font unit the width is the font's own: DejaVu Sans has a 651-unit blank on
    // a 2048-unit em.
    EXPECT_FLOAT_EQ(font->ShapeLine(" ", 2048).width, 651.0f);
    // Widths grow with the size and add up letter by letter.
    EXPECT_NEAR(font->ShapeLine(text, 64).width, 2.0f * line.width, 0.01f);
    EXPECT_NEAR(font->ShapeLine("OOOO", 20).width, 4.0f * font->ShapeLine("O", 20).width, 0.01f);
}

TEST_F(FontTest, ArabicTakesJoinedFormsAndRunsRightToLeft) {
    const std::string word = "\u0645\u0631\u062D\u0628\u0627"; // marhaba: meem reh hah beh alef
    const char32_t letters[] = {0x645, 0x631, 0x62D, 0x628, 0x627};
    const ShapedLine line = font->ShapeLine(word, 40);
    ASSERT_EQ(line.glyphs.size(), 5u);
    EXPECT_GT(line.width, 0.0f);
    for (std::size_t i = 0; i < 5; ++i) {
        // Visual order is left to right, so the last letter comes first.
        const ShapedGlyph& g = line.glyphs[4 - i];
        // Each of these letters takes two bytes in UTF-8, so letter i starts at byte 2 * i: the
        // first letter has cluster 0 and is the rightmost glyph, index 4.
        EXPECT_EQ(g.cluster, 2 * i) << "letter " << i;
        EXPECT_NE(g.glyph, 0u);
        // GlyphIndex maps the bare code point to the isolated form, so a different glyph proves
        // that joining took place.
        EXPECT_NE(g.glyph, font->GlyphIndex(letters[i])) << "letter " << i << " keeps its isolated form";
    }
    // Alone, a letter is its isolated form.
    for (char32_t c : letters) {
        std::string one;
        // Encodes the letter as two UTF-8 bytes, which is valid for U+0080 to U+07FF. For 0x645
        // the upper bits give 0xD9 and the low six bits give 0x85.
        one += static_cast<char>(0xC0 | (c >> 6));
        one += static_cast<char>(0x80 | (c & 0x3F));
        const ShapedLine single = font->ShapeLine(one, 40);
        ASSERT_EQ(single.glyphs.size(), 1u);
        EXPECT_EQ(single.glyphs[0].glyph, font->GlyphIndex(c));
    }
    // Lam and alef make one ligature.
    EXPECT_EQ(font->ShapeLine("\u0644\u0627", 40).glyphs.size(), 1u);
}

TEST_F(FontTest, MixedDirectionsKeepLatinFirstAndArabicReversed) {
    const std::string text = "abc \u0628\u064A\u062A"; // abc, blank, bayt
    const ShapedLine line = font->ShapeLine(text, 24);
    ASSERT_EQ(line.glyphs.size(), 7u);
    // The Latin letters and the blank keep bytes 0 to 3; the Arabic letters start at bytes 4, 6
    // and 8 and appear reversed.
    const std::uint32_t clusters[] = {0, 1, 2, 3, 8, 6, 4};
    for (std::size_t i = 0; i < 7; ++i) EXPECT_EQ(line.glyphs[i].cluster, clusters[i]) << i;
    // Glyphs are stored in visual order, so x has to rise along the array whatever the direction
    // of the text.
    for (std::size_t i = 1; i < 7; ++i) EXPECT_GT(line.glyphs[i].x, line.glyphs[i - 1].x) << i;

    // Right-to-left paragraph: the Latin word is placed at the left end after the Arabic.
    const ShapedLine rtl = font->ShapeLine("\u0628\u064A\u062A abc", 24);
    ASSERT_EQ(rtl.glyphs.size(), 7u);
    // Three two-byte letters and a blank put "abc" at byte 7. Its first letter is leftmost, and
    // the first Arabic letter, byte 0, ends up rightmost.
    EXPECT_EQ(rtl.glyphs[0].cluster, 7u);
    EXPECT_EQ(rtl.glyphs[6].cluster, 0u);
}

TEST_F(FontTest, LayoutBreaksAtNewlinesAndWrapsAtBlanks) {
    const int size = 20;
    // Wide enough for either expected line, with one pixel to spare against rounding, so the break
    // must fall after "two".
    const float wrap = std::max(font->ShapeLine("one two", size).width, font->ShapeLine("three four", size).width) + 1.0f;
    const TextLayout wrapped = font->Layout("one two three four", size, wrap);
    ASSERT_EQ(wrapped.LineCount(), 2);
    EXPECT_EQ(wrapped.lines[0].begin, 0u);
    EXPECT_EQ(wrapped.lines[0].end, 7u);
    // The blank at byte 7 belongs to neither line: the first ends before it and the second starts
    // after it.
    EXPECT_EQ(wrapped.lines[1].begin, 8u);
    EXPECT_EQ(wrapped.lines[1].end, 18u);
    for (const ShapedLine& l : wrapped.lines) EXPECT_LE(l.width, wrap);
    // Without a width argument nothing wraps.
    EXPECT_EQ(font->Layout("one two three four", size).LineCount(), 1);

    struct Case {
        const char* text;
        int lines;
    };
    // A newline opens a new line even at the end of the text, so "a\nb\n" has three lines and "\n"
    // has two, while empty text has none.
    for (const Case& c : {Case{"a\nb", 2}, Case{"a\nb\n", 3}, Case{"\n", 2}, Case{"", 0}, Case{"one", 1}}) {
        EXPECT_EQ(font->Layout(c.text, size).LineCount(), c.lines) << c.text;
    }

    // A word longer than the width breaks between letters and every piece fits.
    const float narrow = font->ShapeLine("WWW", size).width + 0.5f;
    const TextLayout broken = font->Layout("WWWWWWWWWW", size, narrow);
    // Three letters fit per line, so ten split into 3 + 3 + 3 + 1.
    EXPECT_EQ(broken.LineCount(), 4);
    for (const ShapedLine& l : broken.lines) EXPECT_LE(l.width, narrow);

    const TextLayout two = font->Layout("a\nb", size);
    // Two lines are one advance apart; the ascent of the first and the descent of the last are
    // added. The descender is negative, so subtracting it increases the height.
    EXPECT_NEAR(two.Height(), two.lineAdvance + two.ascender - two.descender, 1e-4f);
    EXPECT_GT(two.ascender, 0.0f);
    EXPECT_LT(two.descender, 0.0f);
}

class CanvasTest : public ::testing::Test {
protected:
    // Creates an object under parent in the fixture's scene; the widget tests add their component
    // to the result.
    Object* Child(const char* name, Object* parent) { return scene.CreateObject(name, &parent->GetTransform()); }
    Scene scene;
};

TEST_F(CanvasTest, PlacesWidgetsFromAnchorPivotAndPositionInTheirParent) {
    Object* root = scene.CreateObject("Canvas");
    auto* canvas = root->AddComponent<Canvas>();
    auto* panel = Child("Panel", root)->AddComponent<Widget>();
    panel->SetAnchor({0, 0});
    panel->SetPivot({0.5f, 0.5f});
    panel->SetSize({100, 40});
    panel->SetAnchoredPosition({200, 50});
    // The corner is the parent's corner + anchor * parent size + position - pivot * own size. Here
    // x = 0 + 0 + 200 - 0.5 * 100 = 150 and y = 0 + 0 + 50 - 0.5 * 40 = 30.
    EXPECT_EQ(canvas->WidgetRect(*panel, {400, 300}), Rect(150, 30, 100, 40));

    struct Case {
        Vector2 anchor, pivot, position, size;
        Rect expected; // inside the panel at (150, 30, 100, 40)
    };
    // The same sum applies with the panel as parent. In the fourth case y = 30 + 1 * 40 + 5 - 0 =
    // 75, below the panel's edge at 70, so a widget may lie outside its parent.
    const Case cases[] = {
        {{0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {10, 10}, {195, 45, 10, 10}},
        {{0, 0}, {0, 0}, {0, 0}, {10, 10}, {150, 30, 10, 10}},
        {{1, 1}, {1, 1}, {0, 0}, {10, 10}, {240, 60, 10, 10}},
        {{0.5f, 1}, {0.5f, 0}, {0, 5}, {20, 8}, {190, 75, 20, 8}},
        {{0, 0.5f}, {0, 0.5f}, {-3, 2}, {30, 4}, {147, 50, 30, 4}},
    };
    for (const Case& c : cases) {
        auto* w = Child("W", &panel->GetObject())->AddComponent<Widget>();
        w->SetAnchor(c.anchor);
        w->SetPivot(c.pivot);
        w->SetAnchoredPosition(c.position);
        w->SetSize(c.size);
        EXPECT_EQ(canvas->WidgetRect(*w, {400, 300}), c.expected);
    }
}

TEST_F(CanvasTest, RendersActiveWidgetsInOrderAndSkipsHiddenOnes) {
    Object* root = scene.CreateObject("Canvas");
    auto* canvas = root->AddComponent<Canvas>();
    // Zero anchor and pivot make the position a plain offset from the parent's top-left corner, so
    // r can be read as a rectangle local to the parent.
    auto make = [&](const char* name, Object* parent, Color color, Rect r) {
        auto* w = Child(name, parent)->AddComponent<ImageWidget>();
        w->SetAnchor({0, 0});
        w->SetPivot({0, 0});
        w->SetAnchoredPosition({r.x, r.y});
        w->SetSize({r.width, r.height});
        w->SetColor(color);
        return w;
    };
    ImageWidget* back = make("Back", root, Color::Red(), {0, 0, 10, 10});
    ImageWidget* front = make("Front", &back->GetObject(), Color::Green(), {2, 2, 4, 4});
    // Hidden and Disabled cover the same area as Back and come later in the tree. If either were
    // drawn, pixel (0, 0) would be blue instead of red.
    ImageWidget* hidden = make("Hidden", root, Color::Blue(), {0, 0, 10, 10});
    hidden->GetObject().SetActive(false);
    ImageWidget* disabled = make("Disabled", root, Color::Blue(), {0, 0, 10, 10});
    disabled->SetEnabled(false);
    ImageWidget* bar = make("Bar", root, Color::White(), {0, 10, 10, 2});
    bar->SetFillAmount(0.3f);

    Image target(12, 12, {0, 0, 0, 255});
    canvas->Render(target);
    EXPECT_EQ(target.GetPixel(0, 0), (Color32{255, 0, 0, 255}));
    EXPECT_EQ(target.GetPixel(3, 3), (Color32{0, 255, 0, 255})) << "children over parents, placed in them";
    EXPECT_EQ(target.GetPixel(11, 11), (Color32{0, 0, 0, 255}));
    // A fill of 0.3 on a 10-pixel bar paints columns 0 to 2; the rest keep the black background.
    for (int x = 0; x < 10; ++x) EXPECT_EQ(target.GetPixel(x, 10).r, x < 3 ? 255 : 0) << "fill " << x;

    // A sprite is stretched over the rectangle and tinted.
    auto sprite = std::make_shared<Image>(1, 1, Color32{255, 255, 255, 255});
    front->SetSprite(sprite);
    front->SetColor({0, 0, 1, 1});
    canvas->Render(target);
    EXPECT_EQ(target.GetPixel(3, 3), (Color32{0, 0, 255, 255}));
}

TEST_F(CanvasTest, TextIsDrawnInsideItsRectangleAlignedAsAsked) {
    Object* root = scene.CreateObject("Canvas");
    auto* canvas = root->AddComponent<Canvas>();
    auto* text = Child("Text", root)->AddComponent<TextWidget>();
    text->SetAnchor({0, 0});
    text->SetPivot({0, 0});
    text->SetAnchoredPosition({20, 20});
    text->SetSize({160, 40});
    text->SetFontSize(24);
    text->SetColor(Color::White());
    text->SetText("Hello");

    struct Case {
        HorizontalAlignment h;
        float expectedCentre;
    };
    const float inkWidth = text->GetFont()->ShapeLine("Hello", 24).width;
    // The rectangle spans x from 20 to 180, so its centre is 100 and the text touches one end or
    // the other when aligned left or right.
    for (const Case& c : {Case{HorizontalAlignment::Left, 20 + inkWidth / 2}, Case{HorizontalAlignment::Center, 100},
                          Case{HorizontalAlignment::Right, 180 - inkWidth / 2}}) {
        text->SetAlignment(c.h);
        text->SetVerticalAlignment(VerticalAlignment::Middle);
        Image target(200, 80, {0, 0, 0, 255});
        canvas->Render(target);
        // The starting values lie outside the 200 by 80 image, so the first lit pixel replaces
        // them, and maxX stays at -1 if nothing is drawn.
        int minX = 1000, maxX = -1, minY = 1000, maxY = -1, brightest = 0;
        for (int y = 0; y < 80; ++y) {
            for (int x = 0; x < 200; ++x) {
                const int v = target.GetPixel(x, y).r;
                if (v == 0) continue;
                minX = std::min(minX, x);
                maxX = std::max(maxX, x);
                minY = std::min(minY, y);
                maxY = std::max(maxY, y);
                brightest = std::max(brightest, v);
            }
        }
        ASSERT_GE(maxX, 0) << "nothing drawn";
        EXPECT_GE(minX, 20);
        EXPECT_LT(maxX, 180);
        EXPECT_GE(minY, 20);
        EXPECT_LT(maxY, 60);
        EXPECT_EQ(brightest, 255) << "fully covered pixels take the text colour";
        // Pixel maxX extends to maxX + 1, hence the added one: ink in columns 30 to 39 has its
        // centre at 35. The tolerance allows for blank margins, since the expected centre comes
        // from advances, not from ink.
        EXPECT_NEAR((minX + maxX + 1) / 2.0f, c.expectedCentre, 3.0f);
    }

    // Wrapping follows the rectangle's width.
    text->SetText("one two three four five six");
    text->SetSize({90, 40});
    // No render has happened since the text and size changed, so LineCount has to reflect them by
    // itself.
    EXPECT_GT(text->LineCount(), 1);
    text->SetWrap(false);
    EXPECT_EQ(text->LineCount(), 1);
}

} // namespace
} // namespace engine
