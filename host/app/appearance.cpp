#include "appearance.h"

#include <QApplication>
#include <QFont>
#include <QProxyStyle>
#include <QStyleFactory>

namespace hostapp {

namespace {

// Fusion with slim scroll bars: a tool window that scrolls vertically keeps the width its
// form needs.
class HostStyle : public QProxyStyle {
public:
    HostStyle() : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion"))) {}
    int pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const override {
        if (metric == PM_ScrollBarExtent) return kScrollBarExtent;
        return QProxyStyle::pixelMetric(metric, option, widget);
    }
    static constexpr int kScrollBarExtent = 8;
};

}  // namespace

void applyAppearance(QApplication& application) {
    QApplication::setStyle(new HostStyle);
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(11);
    QApplication::setFont(font);
    application.setStyleSheet(QStringLiteral("QPushButton { padding: 2px 6px; }"));
}

}  // namespace hostapp
