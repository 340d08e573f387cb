// The two-state arrow button: glyphs, the state that follows every release, and its signal.
#include "togglebutton.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QWidget>
#include <QtTest/QTest>

namespace {

const QString kOff(QChar(0x25B6));      // black right-pointing triangle
const QString kOn(QChar(0x25BC));       // black down-pointing triangle
// Shown while the mouse is held, whatever the state.
const QString kPressed(QChar(0x25C0));  // black left-pointing triangle

class ToggleButtonTest : public ::testing::Test {
protected:
    // A fixed 40 by 20 size, so that the centre used for clicks lies inside and the point (70, 50)
    // used later lies outside.
    void SetUp() override { button->resize(40, 20); }

    // Declared before the button so that it exists when the button's initializer gives it as
    // parent; it owns the button and deletes it.
    QWidget parent;
    ToggleButton* button = new ToggleButton(&parent);
};

TEST_F(ToggleButtonTest, StartsOffAsAFlatBorderlessGlyph) {
    EXPECT_FALSE(button->isToggleOn());
    EXPECT_EQ(button->text(), kOff);
    EXPECT_TRUE(button->isFlat());
    EXPECT_EQ(button->styleSheet(), QStringLiteral("QPushButton { border: 0px }"));
    EXPECT_EQ(button->parentWidget(), &parent);
}

TEST_F(ToggleButtonTest, PressShowsThePressedGlyphAndEachReleaseFlipsOnceAndSignalsOnce) {
    QSignalSpy changed(button, &ToggleButton::toggleChanged);
    const QPoint inside = button->rect().center();

    // Two whole clicks: on, then off again.
    const struct {
        bool on;
        QString glyph;
    } afterRelease[] = {{true, kOn}, {false, kOff}};
    int releases = 0;
    for (const auto& expected : afterRelease) {
        const bool before = button->isToggleOn();
        QTest::mousePress(button, Qt::LeftButton, Qt::NoModifier, inside);
        EXPECT_EQ(button->text(), kPressed);
        EXPECT_EQ(button->isToggleOn(), before) << "a press alone changes no state";
        // Still equal to the releases so far: a press emits nothing.
        EXPECT_EQ(changed.count(), releases);

        QTest::mouseRelease(button, Qt::LeftButton, Qt::NoModifier, inside);
        ++releases;
        EXPECT_EQ(button->isToggleOn(), expected.on);
        EXPECT_EQ(button->text(), expected.glyph);
        EXPECT_EQ(changed.count(), releases);
    }
}

TEST_F(ToggleButtonTest, ListenersAlreadySeeTheNewState) {
    QList<bool> seen;
    // The state is read inside the slot, so the list records what a listener sees at emission
    // time.
    QObject::connect(button, &ToggleButton::toggleChanged, [&] { seen << button->isToggleOn(); });
    // click() sends a press and a release, so each call flips the state once.
    button->click();
    button->click();
    EXPECT_EQ(seen, (QList<bool>{true, false}));
}

// Dragging a held press off the button releases it without a click: the state still flips.
TEST_F(ToggleButtonTest, APressDraggedOffTheButtonFlipsWithoutAClick) {
    QSignalSpy changed(button, &ToggleButton::toggleChanged);
    QSignalSpy clicked(button, &QAbstractButton::clicked);
    const QPoint outside(button->width() + 30, button->height() + 30);

    QTest::mousePress(button, Qt::LeftButton, Qt::NoModifier, button->rect().center());
    // Moving off while the left button is held makes the button no longer down; the test expects
    // that alone to flip the state and emit once.
    QMouseEvent drag(QEvent::MouseMove, outside, button->mapToGlobal(outside), Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
    QApplication::sendEvent(button, &drag);
    EXPECT_TRUE(button->isToggleOn());
    EXPECT_EQ(button->text(), kOn);
    EXPECT_EQ(changed.count(), 1);

    // Letting go outside sends no second release.
    QMouseEvent letGo(QEvent::MouseButtonRelease, outside, button->mapToGlobal(outside), Qt::LeftButton,
                      Qt::NoButton, Qt::NoModifier);
    // A release outside the button is not a click, and after the drag it must not flip the state
    // again.
    QApplication::sendEvent(button, &letGo);
    EXPECT_TRUE(button->isToggleOn());
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(clicked.count(), 0);
}

}  // namespace
