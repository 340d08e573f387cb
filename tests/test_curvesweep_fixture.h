// A fresh Curve Sweep window on a fresh host for every test, mesh curves to sweep, and the
// checks a swept tube must pass.
#pragma once

#include "host_fixture.h"

#include "curvesweep.h"

#include <QAbstractSpinBox>
#include <QCoreApplication>
#include <QPushButton>
#include <QtTest/QTest>

#include <cmath>
#include <map>
#include <utility>
#include <vector>

class CurveSweepTest : public HostTest {
protected:
    void SetUp() override {
        HostTest::SetUp();
        showCurveSweep();
        window = CurveSweep::sCurveSweep;
        ASSERT_NE(window, nullptr);
    }

    // The window's widget of that object name (a failed test when there is none).
    template <class W>
    W* widget(const char* name) {
        W* found = window->findChild<W*>(QString::fromLatin1(name));
        EXPECT_NE(found, nullptr) << name;
        return found;
    }

    // Types text into a spin box over its whole content and presses Enter, as a user does.
    void type(const char* name, const QString& text) {
        auto* box = widget<QAbstractSpinBox>(name);
        box->selectAll();
        QTest::keyClicks(box, text);
        QTest::keyClick(box, Qt::Key_Return);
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

    CurveSweep* window = nullptr;
};

// Every directed edge of the mesh occurs once and has its reverse: the surface is closed
// and all its faces are wound the same way.
inline bool isClosedAndConsistent(const mudbox::Mesh& mesh) {
    std::map<std::pair<unsigned, unsigned>, int> edges;
    const unsigned sides = mesh.SideCount();
    for (unsigned f = 0; f < mesh.FaceCount(); ++f)
        for (unsigned c = 0; c < sides; ++c)
            if (++edges[{mesh.FaceVertexIndex(f, c), mesh.FaceVertexIndex(f, (c + 1) % sides)}] > 1) return false;
    for (const auto& edge : edges)
        if (edges.find({edge.first.second, edge.first.first}) == edges.end()) return false;
    return true;
}

// The volume the faces enclose, positive when they face outward.
inline double signedVolume(const mudbox::Mesh& mesh) {
    auto corner = [&mesh](unsigned f, unsigned c) { return mesh.VertexPosition(mesh.FaceVertexIndex(f, c)); };
    auto tetra = [](const mudbox::Vector& a, const mudbox::Vector& b, const mudbox::Vector& c) {
        return (double(a.x) * (double(b.y) * c.z - double(b.z) * c.y) - double(a.y) * (double(b.x) * c.z - double(b.z) * c.x) +
                double(a.z) * (double(b.x) * c.y - double(b.y) * c.x)) /
               6.0;
    };
    double volume = 0.0;
    for (unsigned f = 0; f < mesh.FaceCount(); ++f) {
        volume += tetra(corner(f, 0), corner(f, 1), corner(f, 2));
        if (mesh.SideCount() == 4) volume += tetra(corner(f, 0), corner(f, 2), corner(f, 3));
    }
    return volume;
}

inline bool allFinite(const mudbox::Mesh& mesh) {
    for (unsigned v = 0; v < mesh.VertexCount(); ++v)
        if (!mesh.VertexPosition(v).IsFinite()) return false;
    return true;
}
