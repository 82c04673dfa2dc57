// What a freshly made sprite and progress widget answer, and the plain
// accessors every widget shares: position and rectangle, resizing at the
// same corner, visibility as the hidden state, margins, and the virtual
// answers that widgets override.
#include "uitest.h"
#include "ui/uiprogressrect.h"
#include "ui/uisprite.h"

namespace {

// The tests create their widgets directly with make_shared and read them back through getters,
// with no Lua handler involved. The sprite and the progress widget are checked outside any tree,
// while the third test attaches its widget to root, changes it step by step and removes it again.
class WidgetDefaults : public UITest
{
};

} // namespace

TEST_F(WidgetDefaults, AFreshSprite)
{
    const auto sprite = std::make_shared<UISprite>();
    // weak_from_this locks only once a shared_ptr owns the object, so equality shows that
    // make_shared on the derived type fills in the widget's own weak reference.
    EXPECT_EQ(sprite->weak_from_this().lock(), sprite);
    EXPECT_FALSE(sprite->hasSprite());
    EXPECT_EQ(sprite->getSpriteId(), 0);
    EXPECT_EQ(sprite->getSpriteColor(), Color::white);
    EXPECT_TRUE(sprite->isSpriteVisible());
    sprite->setSpriteColor(Color(10, 20, 30, 40));
    EXPECT_EQ(sprite->getSpriteColor(), Color(10, 20, 30, 40));
}

TEST_F(WidgetDefaults, AFreshProgressRect)
{
    const auto progress = std::make_shared<UIProgressRect>();
    EXPECT_EQ(progress->weak_from_this().lock(), progress);
    EXPECT_FLOAT_EQ(progress->getPercent(), 0.0f);
    EXPECT_EQ(progress->getDuration(), 0u);
    EXPECT_FALSE(progress->isRunning());
}

TEST_F(WidgetDefaults, SharedAccessors)
{
    const auto widget = std::make_shared<UIWidget>();
    root->addChild(widget);
    widget->setRect(Rect(12, 34, 50, 60));
    EXPECT_EQ(widget->getPosition(), Point(12, 34));
    EXPECT_EQ(widget->getRect(), Rect(12, 34, 50, 60));
    // The checks build on each other: the corner 12,34 set above has to survive both size changes,
    // 50x60 to 7x8 and then to 90x10.
    widget->resize(7, 8);
    EXPECT_EQ(widget->getRect(), Rect(12, 34, 7, 8));
    widget->setSize(Size(90, 10));
    EXPECT_EQ(widget->getRect(), Rect(12, 34, 90, 10));

    EXPECT_TRUE(widget->isVisible());
    widget->hide();
    EXPECT_TRUE(widget->hasState(Fw::HiddenState));
    EXPECT_FALSE(widget->isVisible());
    widget->show();
    EXPECT_TRUE(widget->isVisible());

    // Four different values, so two sides mixed up in a setter or getter would show.
    widget->setMarginTop(1);
    widget->setMarginRight(2);
    widget->setMarginBottom(3);
    widget->setMarginLeft(4);
    EXPECT_EQ(widget->getMarginTop(), 1);
    EXPECT_EQ(widget->getMarginRight(), 2);
    EXPECT_EQ(widget->getMarginBottom(), 3);
    EXPECT_EQ(widget->getMarginLeft(), 4);

    EXPECT_FALSE(widget->hasShader());
    EXPECT_FALSE(widget->isTextEditor());
    root->removeChild(widget);
}
