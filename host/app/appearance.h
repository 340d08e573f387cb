// The host's look: a compact application font, style and style sheet, as modelling hosts
// have, so that the plug-in's tool windows show their whole forms at the sizes they open with.
#pragma once

class QApplication;

namespace hostapp {

// Sets the application's style, font and style sheet. Call once, before any window is made.
void applyAppearance(QApplication& application);

}  // namespace hostapp
