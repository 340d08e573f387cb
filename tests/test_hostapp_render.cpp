// Pictures of the scene (render.h): square pixels whatever the picture's size, curves drawn
// as they are, closed ones closed, and colours a person tells apart.

#include "colour_lab.h"
#include "host_fixture.h"
#include "primitives.h"
#include "render.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QRect>

#include <algorithm>
#include <cmath>
#include <set>
#include <vector>

namespace {

using mudbox::Vector;

// The box around every pixel that is not the background (the corner pixel's colour).
QRect drawnArea(const QImage& image) {
    const QRgb background = image.pixel(0, 0);
    QRect area;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixel(x, y) != background) area |= QRect(x, y, 1, 1);
    return area;
}

TEST_F(HostTest, ASphereIsRoundInAPictureOfAnySize) {
    // The camera's own aspect ratio differs from every picture's: the picture decides.
    mudbox::Camera* camera = scene()->ActiveCamera();
    camera->LookAt(Vector(0, 0, 40), Vector(0, 0, 0));
    camera->SetAspectRatio(1.5f);
    hostapp::addObject(*scene(), QStringLiteral("Ball"), hostapp::createSphere(*scene(), 5.0f, 32, true));
    int heightAt200 = 0;
    for (const QSize size : {QSize(200, 200), QSize(400, 200), QSize(120, 200), QSize(640, 480)}) {
        SCOPED_TRACE(std::to_string(size.width()) + "x" + std::to_string(size.height()));
        const QImage picture = hostapp::renderScene(*scene(), size.width(), size.height());
        const QRect ball = drawnArea(picture);
        ASSERT_FALSE(ball.isEmpty());
        EXPECT_NEAR(ball.width(), ball.height(), 2) << "round";
        EXPECT_NEAR(ball.center().x(), size.width() / 2.0, 1.5) << "in the middle";
        EXPECT_NEAR(ball.center().y(), size.height() / 2.0, 1.5);
        if (size.height() == 200) {
            if (!heightAt200) heightAt200 = ball.height();
            EXPECT_NEAR(ball.height(), heightAt200, 1) << "the camera's vertical extent fills the height";
        }
    }
}

TEST_F(HostTest, ClosedViewCurvesAreDrawnClosed) {
    scene()->ActiveCamera()->LookAt(Vector(0, 0, 40), Vector(0, 0, 0));
    mudbox::MudboxCurve* square = scene()->CreateCurve(1);
    for (const Vector& p : {Vector(-0.5f, -0.5f, 0), Vector(0.5f, -0.5f, 0), Vector(0.5f, 0.5f, 0), Vector(-0.5f, 0.5f, 0)})
        square->AddPoint(p, Vector());
    for (bool closed : {true, false}) {
        SCOPED_TRACE(closed ? "closed" : "open");
        square->SetClosed(closed);
        // A picture twice as wide as high: the square's sides are 0.5 x 100 pixels from the middle.
        const QImage picture = hostapp::renderScene(*scene(), 200, 100);
        const QRgb background = picture.pixel(0, 0);
        auto drawnNear = [&](int x, int y) {
            for (int dx = -2; dx <= 2; ++dx)
                if (picture.pixel(x + dx, y) != background) return true;
            return false;
        };
        EXPECT_TRUE(drawnNear(125, 50)) << "the right side";
        EXPECT_EQ(drawnNear(75, 50), closed) << "the left side closes the square";
        EXPECT_FALSE(drawnNear(100, 50)) << "nothing inside";
    }
}

// A person tells an object's own colour from a selected object's and from the active one's,
// and each of those from a selected face's orange: colours measured in pictures, a cube's
// front face square-on to an orthographic camera (full light) in the middle of the picture,
// for objects made one after another (every own colour several times).
TEST_F(HostTest, SelectedAndActiveObjectsReadAsSuchOnEveryColour) {
    mudbox::Camera* camera = scene()->ActiveCamera();
    camera->LookAt(Vector(0, 0, 40), Vector(0, 0, 0));
    camera->SetOrthographic(true);
    camera->SetOrthoHeight(30.0f);
    auto middle = [this] { return hostapp::renderScene(*scene(), 64, 64).pixel(32, 32); };
    std::vector<QRgb> own, selected, active;
    QRgb selectedFace = 0;
    for (int object = 0; object < 20; ++object) {
        mudbox::Geometry* g = hostapp::addObject(*scene(), QStringLiteral("Box"), hostapp::createCube(*scene(), 10.0f, true));
        scene()->SetSelectedGeometries({});
        scene()->SetActiveGeometry(nullptr);
        own.push_back(middle());
        scene()->SetSelectedGeometries({g});
        selected.push_back(middle());
        scene()->SetActiveGeometry(g);
        active.push_back(middle());
        mudbox::Mesh* mesh = g->ActiveLevel();
        for (unsigned int f = 0; f < mesh->FaceCount(); ++f) mesh->SetFaceSelected(f);
        selectedFace = middle();
        scene()->RemoveGeometry(g);
    }
    EXPECT_EQ(std::set<QRgb>(own.begin(), own.end()).size(), 5u) << "five colours";
    for (size_t i = 0; i + 1 < own.size(); ++i) EXPECT_NE(own[i], own[i + 1]) << "objects made one after another differ";
    std::vector<QRgb> tinted(selected);
    tinted.insert(tinted.end(), active.begin(), active.end());
    for (QRgb c : own) {
        SCOPED_TRACE("own colour " + rgbText(c));
        // Not blue, violet or lavender, the hues of the selection.
        EXPECT_TRUE(lab(c).hue() < 200.0 || lab(c).hue() > 330.0) << lab(c).hue();
        EXPECT_GE(difference(c, selectedFace), 45.0) << "from the selected faces' orange";
        for (QRgb t : tinted) EXPECT_GE(difference(c, t), 20.0) << "from any object selected or active, " << rgbText(t);
    }
    for (size_t i = 0; i < own.size(); ++i) {
        SCOPED_TRACE("object " + std::to_string(i) + ": " + rgbText(own[i]) + " selected " + rgbText(selected[i]) + " active " +
                     rgbText(active[i]));
        for (QRgb t : {selected[i], active[i]}) {
            // Plainly blue whatever the object's own colour: blue the strongest channel by far,
            // a blue hue, and far from the selected faces' orange.
            EXPECT_GE(qBlue(t) - std::max(qRed(t), qGreen(t)), 30);
            EXPECT_TRUE(lab(t).hue() > 240.0 && lab(t).hue() < 310.0) << lab(t).hue();
            EXPECT_GE(difference(t, selectedFace), 45.0);
        }
        // Two strengths: the active object a deeper, more saturated blue than a selected one.
        EXPECT_GE(difference(selected[i], active[i]), 30.0);
        EXPECT_GE(lab(active[i]).chroma(), lab(selected[i]).chroma() + 20.0);
        EXPECT_LT(lab(active[i]).L, lab(selected[i]).L);
        // Told apart across objects too: no selected object looks like any active one.
        for (QRgb a : active) EXPECT_GE(difference(selected[i], a), 20.0) << rgbText(a);
    }
}

// Selected faces are orange whatever their object's colour or tint, lit from the front,
// turned away or seen from behind: every pixel of objects whose faces are all selected, a
// ball (every angle to the light) and a grid from below.
TEST_F(HostTest, SelectedFacesArePlainlyOrangeUnderAnyLight) {
    scene()->ActiveCamera()->LookAt(Vector(0, -12, 30), Vector(0, 0, 0));
    for (int object = 0; object < 10; ++object) {
        const bool ball = object % 2 == 0;
        mudbox::Geometry* g = hostapp::addObject(*scene(), QStringLiteral("Thing"), ball ? hostapp::createSphere(*scene(), 5.0f, 16, true)
                                                                                        : hostapp::createGrid(*scene(), 10.0f, 4, true));
        mudbox::Mesh* mesh = g->ActiveLevel();
        for (unsigned int f = 0; f < mesh->FaceCount(); ++f) mesh->SetFaceSelected(f);
        for (int state = 0; state < 3; ++state) {  // neither selected nor active, selected, active
            scene()->SetSelectedGeometries(state ? std::vector<mudbox::Geometry*>{g} : std::vector<mudbox::Geometry*>{});
            scene()->SetActiveGeometry(state == 2 ? g : nullptr);
            const QImage picture = hostapp::renderScene(*scene(), 160, 120);
            const QRgb background = picture.pixel(0, 0);
            double lightest = 0.0, darkest = 100.0;
            int pixels = 0;
            for (int y = 0; y < picture.height(); ++y)
                for (int x = 0; x < picture.width(); ++x) {
                    const QRgb c = picture.pixel(x, y);
                    if (c == background) continue;
                    ++pixels;
                    const Lab l = lab(c);
                    lightest = std::max(lightest, l.L);
                    darkest = std::min(darkest, l.L);
                    ASSERT_TRUE(l.hue() >= 50.0 && l.hue() <= 75.0 && l.chroma() >= 50.0 && l.L >= 40.0)
                        << (ball ? "ball " : "grid ") << state << ": " << rgbText(c) << " L " << l.L << " chroma " << l.chroma()
                        << " hue " << l.hue();
                }
            EXPECT_GT(pixels, 500);
            if (ball) {
                EXPECT_GT(lightest - darkest, 10.0) << "still shaded";
            }
        }
        scene()->RemoveGeometry(g);
    }
}

}  // namespace
