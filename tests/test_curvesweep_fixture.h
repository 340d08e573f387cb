// A fresh Curve Sweep window on a fresh host for every test, mesh curves to sweep, and the
// checks a swept tube must pass.
#pragma once

#include "plugin_windows.h"
#include "scene_checks.h"

#include "curvesweep.h"

#include <QAbstractSpinBox>
#include <QCheckBox>
#include <QCoreApplication>
#include <QPushButton>
#include <QtTest/QTest>

#include <cmath>
#include <vector>

class CurveSweepTest : public ToolWindowTest<CurveSweep, showCurveSweep, CurveSweep::sCurveSweep> {
protected:
    // Types text into a spin box over its whole content and presses Enter, as a user does.
    void type(const char* name, const QString& text) {
        auto* box = widget<QAbstractSpinBox>(name);
        box->selectAll();
        QTest::keyClicks(box, text);
        QTest::keyClick(box, Qt::Key_Return);
    }

    // Checks taper stop row (1 to 9) and types its position (%) and factor.
    void setStop(int row, int position, const char* factor) {
        auto* on = widget<QCheckBox>(qPrintable(QStringLiteral("chk_taper_stops_stop_%1_on").arg(row)));
        if (!on->isChecked()) on->click();
        type(qPrintable(QStringLiteral("spin_taper_stops_stop_%1_position").arg(row)), QString::number(position));
        type(qPrintable(QStringLiteral("dspin_taper_stops_stop_%1_factor").arg(row)), QString::fromLatin1(factor));
    }

    // A curve drawn on a mesh through the points, each with the normal of the same index
    // (or the one normal given), selected as the only curve.
    mudbox::MudboxCurve* meshCurve(const std::vector<mudbox::Vector>& points,
                                   const std::vector<mudbox::Vector>& normals = {mudbox::Vector(0, 1, 0)},
                                   bool closed = false, bool select = true) {
        mudbox::MudboxCurve* curve = scene()->CreateCurve(0);
        for (size_t i = 0; i < points.size(); ++i) curve->AddPoint(points[i], normals[normals.size() == 1 ? 0 : i]);
        curve->SetClosed(closed);
        if (select) scene()->SetSelectedCurves({curve});
        return curve;
    }

    // Presses "Sweep Curve"; returns the geometry that became active when the scene grew by one.
    mudbox::Geometry* sweep() {
        const unsigned int before = scene()->GeometryCount();
        widget<QPushButton>("btn_sweep")->click();
        return scene()->GeometryCount() == before + 1 ? scene()->ActiveGeometry() : nullptr;
    }
};
