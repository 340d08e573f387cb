#include "quorvex.h"

#include "about.h"
#include "curvesweep.h"
#include "meshextract.h"
#include "objectalign.h"
#include "razivadov.h"

namespace {

void launchRaziVadov() { showRaziVadov(); }
void launchMeshExtract() { showMeshExtract(); }
void launchCurveSweep() { showCurveSweep(); }
void launchObjectAlign() { showObjectAlign(); }
void launchAbout() { showAbout(); }

// Adds the "Quorvex" menu: one item per tool and one for the About window, in this order.
void initializePlugin() {
    struct Item {
        const char* label;
        mudbox::Interface::Callback callback;
    };
    const Item items[] = {
        {"RaziVadov", launchRaziVadov},       {"Mesh Extract", launchMeshExtract},
        {"Curve Sweep", launchCurveSweep},    {"Object Align", launchObjectAlign},
        {"About", launchAbout},
    };
    int order = 0;
    for (const Item& item : items) {
        mudbox::Kernel()->Interface()->AddCallbackMenuItem(QStringLiteral("Quorvex"), QString(),
                                                           QString::fromLatin1(item.label), item.callback,
                                                           QLatin1String(""), order, false, 0);
        ++order;
    }
}

}  // namespace

// The build stamp is the compiler's date and time of this unit, e.g. "Oct  4 2025 16:34:39".
mudbox::Plugin __myplugin(QStringLiteral("Quorvex"), QStringLiteral("Quorvex Suite"),
                          QStringLiteral("Quorvex Labs"), QStringLiteral("https://quorvex.example.org"),
                          QStringLiteral(__DATE__ " " __TIME__), initializePlugin);
