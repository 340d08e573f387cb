// The RaziVadov window open on a fresh host for every test, with the settings and the
// operand pickers a user reaches for first.
#pragma once

#include "plugin_windows.h"

#include "razivadov.h"

#include <QCheckBox>
#include <QSpinBox>
#include <QStringList>

class RaziVadovTest : public ToolWindowTest<RaziVadov, showRaziVadov, RaziVadov::sRaziVadov> {
protected:
    void setDensity(int level) { widget<QSpinBox>("spin_density")->setValue(level); }
    void setReplace(bool replace) { widget<QCheckBox>("chk_replace")->setChecked(replace); }

    // Selects the geometry alone and presses the "+" of operand A or B.
    void pickA(mudbox::Geometry* geometry) {
        scene()->SetSelectedGeometries({geometry});
        click("btn_add_obj_A");
    }
    void pickB(mudbox::Geometry* geometry) {
        scene()->SetSelectedGeometries({geometry});
        click("btn_add_obj_B");
    }
    void pick(mudbox::Geometry* a, mudbox::Geometry* b) {
        pickA(a);
        pickB(b);
    }

    // The names of the scene's geometries, in the scene's order.
    QStringList sceneNames() {
        QStringList names;
        for (unsigned int i = 0; i < scene()->GeometryCount(); ++i) names << scene()->Geometry(i)->Name();
        return names;
    }
};
