/*
 * The two-state toggle starts off with the off glyph, shows the pressed glyph while held, and on
 * release flips its state and shows that state's glyph.
 */
#include "togglebutton.h"

ToggleButton::ToggleButton(QWidget* parent) : QPushButton(parent) {
    toggleOn = false;
    offGlyph = QString(QChar(0x25B6));
    pressedGlyph = QString(QChar(0x25C0));
    onGlyph = QString(QChar(0x25BC));
    setText(offGlyph);
    setFlat(true);
    setStyleSheet(QStringLiteral("QPushButton { border: 0px }"));
    connect(this, &QAbstractButton::pressed, this, &ToggleButton::pressToggle);
    connect(this, &QAbstractButton::released, this, &ToggleButton::releaseToggle);
}

ToggleButton::~ToggleButton() = default;

void ToggleButton::pressToggle() { setText(pressedGlyph); }

// The state follows every release, also one where the press was dragged off the button.
void ToggleButton::releaseToggle() {
    if (toggleOn) {
        setText(offGlyph);
        toggleOn = false;
    } else {
        setText(onGlyph);
        toggleOn = true;
    }
    // The signal fires only after the state has flipped, so a listener calling isToggleOn sees the
    // new state.
    emit toggleChanged();
}
