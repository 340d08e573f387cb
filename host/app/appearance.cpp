#include "appearance.h"

#include <QApplication>
#include <QFont>
#include <QStyleFactory>

namespace hostapp {

void applyAppearance(QApplication& application) {
    if (QStyle* style = QStyleFactory::create(QStringLiteral("Fusion"))) QApplication::setStyle(style);
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(11);
    QApplication::setFont(font);
    application.setStyleSheet(QStringLiteral(
        "QPushButton { padding: 2px 6px; }"));
}

}  // namespace hostapp
