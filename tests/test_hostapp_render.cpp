// Pictures of the scene (render.h): square pixels whatever the picture's size, and curves
// drawn as they are, closed ones closed.

#include "host_fixture.h"
#include "primitives.h"
#include "render.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QRect>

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

}  // namespace
