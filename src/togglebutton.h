// A flat, border-less push button with two states, off and on, shown as arrow glyphs.
// Every release flips the state and then emits toggleChanged.
#pragma once

#include <QPushButton>
#include <QString>

class ToggleButton : public QPushButton {
    Q_OBJECT

public:
    explicit ToggleButton(QWidget* parent = nullptr);
    ~ToggleButton() override;

    bool isToggleOn() const { return toggleOn; }

signals:
    void toggleChanged();

private:
    void pressToggle();
    void releaseToggle();

    bool toggleOn;
    QString onGlyph;       // shown while on: black down-pointing triangle
    QString offGlyph;      // shown while off: black right-pointing triangle
    QString pressedGlyph;  // shown while held down: black left-pointing triangle
};
