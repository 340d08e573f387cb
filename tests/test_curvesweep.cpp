// The Curve Sweep window: its form, its defaults and the handlers that keep its controls
// consistent, driven through the widgets as a user drives them.
#include "test_curvesweep_fixture.h"

#include "togglebutton.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLayout>
#include <QSlider>
#include <QSpacerItem>
#include <QSpinBox>
#include <QGroupBox>
#include <QImage>

#include <string>

namespace {

// Fills %1 with the row number: ("spin_taper_stops_stop_%1_position", 3) gives
// "spin_taper_stops_stop_3_position", and " %1:" with 3 gives " 3:".
QString rowName(const char* pattern, int row) { return QString::fromLatin1(pattern).arg(row); }

// The form's members in their order; an empty name stands for a spacer item.
std::vector<QString> formMembers() {
    // Each row is its layout, then its widgets, then an empty name for the spacer that closes it.
    // The fixed part holds 58 names, ending with the first stop's row.
    std::vector<QString> names = {
        "vlay_form", "scroll_area", "scroll_contents", "vlay_scroll_contents", "grp_settings", "vlay_grp_settings",
        "hlay_radius", "lbl_radius", "dspin_radius", "",
        "hlay_sides", "lbl_sides", "spin_sides", "",
        "hlay_surface_offset", "lbl_surface_offset", "dspin_surface_offset", "",
        "hlay_rotation_offset", "lbl_rotation_offset", "spin_rotation_offset", "",
        "grp_divisions", "vlay_grp_divisions", "vlay_div_density", "lbl_div_dist_type",
        "hlay_div_dist_type", "cbo_div_dist_type", "",
        "lbl_div_density", "hlay_div_density_sldr", "sldr_div_density", "lbl_div_density_value", "",
        "hlay_cap_divisions", "lbl_cap_divisions", "spin_cap_divisions", "",
        "hlay_taper_header", "tbtn_taper_header", "lbl_taper_header", "",
        "grp_taper", "vlay_grp_taper", "chk_taper_smooth_on", "lbl_taper_stops",
        "hlay_taper_stops_header", "lbl_taper_stops_header_on", "lbl_taper_stops_header_stop",
        "lbl_taper_stops_header_position", "lbl_taper_stops_header_factor", "",
        "hlay_taper_stops_stop_first", "chk_taper_stops_stop_first_on", "lbl_taper_stops_stop_first",
        "lbl_taper_stops_stop_first_position", "dspin_taper_stops_stop_first_factor", ""};
    // The nine middle stop rows add five names and a spacer each: 54 names.
    for (int row = 1; row <= 9; ++row) {
        for (const char* pattern : {"hlay_taper_stops_stop_%1", "chk_taper_stops_stop_%1_on", "lbl_taper_stops_stop_%1",
                                    "spin_taper_stops_stop_%1_position", "dspin_taper_stops_stop_%1_factor"})
            names.push_back(rowName(pattern, row));
        names.push_back(QString());
    }
    // The last stop's row and the sweep button with its closing spacer add 8 more, giving 58 + 54
    // + 8 = 120.
    for (const char* name : {"hlay_taper_stops_stop_last", "chk_taper_stops_stop_last_on", "lbl_taper_stops_stop_last",
                             "lbl_taper_stops_stop_last_position", "dspin_taper_stops_stop_last_factor", "",
                             "btn_sweep", ""})
        names.push_back(QString::fromLatin1(name));
    return names;
}

TEST_F(CurveSweepTest, FormHoldsItsHundredAndTwentyMembersInOrder) {
    const std::vector<QString> names = formMembers();
    ASSERT_EQ(names.size(), 120u);
    // The generated form is a plain record of one pointer per object, in creation order.
    void* const* members = reinterpret_cast<void* const*>(window->ui);
    for (size_t i = 0; i < names.size(); ++i) {
        if (names[i].isEmpty()) {
            // Spacer members are reached through QLayoutItem; spacerItem() returns null for any
            // other item, which the assertion catches.
            QSpacerItem* spacer = static_cast<QLayoutItem*>(members[i])->spacerItem();
            ASSERT_NE(spacer, nullptr) << "member " << i + 1;
            // Only index 119, the spacer after the button, is vertical: 20×0, Minimum across and
            // Expanding down. Every other spacer is 0×20, Expanding across and Minimum down.
            const bool bottom = i == 119;
            EXPECT_EQ(spacer->sizeHint(), bottom ? QSize(20, 0) : QSize(0, 20)) << "member " << i + 1;
            EXPECT_EQ(spacer->sizePolicy().horizontalPolicy(), bottom ? QSizePolicy::Minimum : QSizePolicy::Expanding);
            EXPECT_EQ(spacer->sizePolicy().verticalPolicy(), bottom ? QSizePolicy::Expanding : QSizePolicy::Minimum);
        } else {
            // findChild searches all descendants by objectName. Layouts are QObject children too,
            // so they are found along with the widgets.
            QObject* object = window->findChild<QObject*>(names[i]);
            ASSERT_NE(object, nullptr) << names[i].toStdString();
            EXPECT_EQ(members[i], static_cast<void*>(object)) << "member " << i + 1 << " " << names[i].toStdString();
        }
    }
    // qobject_cast checks the dynamic type through the meta-object, so this fails if the header
    // button is a plain button rather than a ToggleButton.
    EXPECT_NE(qobject_cast<ToggleButton*>(window->findChild<QObject*>("tbtn_taper_header")), nullptr);
}

TEST_F(CurveSweepTest, FreshWindowShowsTheDefaults) {
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Curve Sweep"));
    EXPECT_TRUE(window->isFloating());

    auto* radius = widget<QDoubleSpinBox>("dspin_radius");
    EXPECT_EQ(radius->value(), 10.0);
    EXPECT_EQ(radius->minimum(), 0.1);
    EXPECT_EQ(radius->maximum(), 1000.0);
    auto* sides = widget<QSpinBox>("spin_sides");
    EXPECT_EQ(sides->value(), 8);
    EXPECT_EQ(sides->minimum(), 4);
    EXPECT_EQ(sides->singleStep(), 2);
    EXPECT_EQ(widget<QDoubleSpinBox>("dspin_surface_offset")->value(), 0.0);
    EXPECT_EQ(widget<QDoubleSpinBox>("dspin_surface_offset")->minimum(), -1000.0);
    EXPECT_EQ(widget<QSpinBox>("spin_rotation_offset")->minimum(), -359);
    EXPECT_EQ(widget<QSpinBox>("spin_rotation_offset")->maximum(), 359);
    EXPECT_EQ(widget<QSpinBox>("spin_cap_divisions")->value(), 2);

    auto* distribution = widget<QComboBox>("cbo_div_dist_type");
    EXPECT_EQ(distribution->currentIndex(), 0);
    ASSERT_EQ(distribution->count(), 2);
    EXPECT_EQ(distribution->itemText(0), QStringLiteral("Even"));
    EXPECT_EQ(distribution->itemText(1), QStringLiteral("Curve Points"));
    for (const char* name : {"lbl_div_density", "sldr_div_density", "lbl_div_density_value"})
        EXPECT_TRUE(widget<QWidget>(name)->isEnabled()) << name;
    EXPECT_EQ(widget<QSlider>("sldr_div_density")->value(), 50);
    EXPECT_EQ(widget<QLabel>("lbl_div_density_value")->text(), QStringLiteral("50"));

    EXPECT_FALSE(widget<ToggleButton>("tbtn_taper_header")->isToggleOn());
    EXPECT_TRUE(widget<QGroupBox>("grp_taper")->isHidden());
    EXPECT_TRUE(widget<QCheckBox>("chk_taper_smooth_on")->isChecked());

    // Both end stops start checked and disabled, so they cannot be switched off. Their factors
    // range over 0.1–10, narrower than the 0.1–100 of the middle rows.
    for (const char* end : {"first", "last"}) {
        auto* on = widget<QCheckBox>(qPrintable(QStringLiteral("chk_taper_stops_stop_%1_on").arg(end)));
        EXPECT_TRUE(on->isChecked()) << end;
        EXPECT_FALSE(on->isEnabled()) << end;
        auto* factor = widget<QDoubleSpinBox>(qPrintable(QStringLiteral("dspin_taper_stops_stop_%1_factor").arg(end)));
        EXPECT_EQ(factor->value(), 1.0);
        EXPECT_EQ(factor->minimum(), 0.1);
        EXPECT_EQ(factor->maximum(), 10.0);
    }
    EXPECT_EQ(widget<QLabel>("lbl_taper_stops_stop_first_position")->text(), QStringLiteral("0"));
    EXPECT_EQ(widget<QLabel>("lbl_taper_stops_stop_last_position")->text(), QStringLiteral("100"));

    // Middle stops start unchecked with their label, position and factor greyed out. Positions
    // step by ten, 10 for row 1 up to 90 for row 9, inside the ends' 0 and 100.
    for (int row = 1; row <= 9; ++row) {
        auto* on = widget<QCheckBox>(qPrintable(rowName("chk_taper_stops_stop_%1_on", row)));
        auto* label = widget<QLabel>(qPrintable(rowName("lbl_taper_stops_stop_%1", row)));
        auto* position = widget<QSpinBox>(qPrintable(rowName("spin_taper_stops_stop_%1_position", row)));
        auto* factor = widget<QDoubleSpinBox>(qPrintable(rowName("dspin_taper_stops_stop_%1_factor", row)));
        EXPECT_FALSE(on->isChecked()) << row;
        EXPECT_TRUE(on->isEnabled()) << row;
        EXPECT_EQ(label->text(), rowName(" %1:", row));
        EXPECT_FALSE(label->isEnabled()) << row;
        EXPECT_FALSE(position->isEnabled()) << row;
        EXPECT_FALSE(factor->isEnabled()) << row;
        EXPECT_EQ(position->value(), 10 * row);
        EXPECT_EQ(factor->value(), 1.0);
        EXPECT_EQ(factor->minimum(), 0.1);
        EXPECT_EQ(factor->maximum(), 100.0);
    }
}

// Odd entries drop to the even number below: 7 shows 6, 5 shows 4 (the minimum), 99 shows 98. Even
// entries are kept.
TEST_F(CurveSweepTest, TypedNumbersOfSidesAreForcedEven) {
    const struct {
        const char* typed;
        int shown;
    } cases[] = {{"7", 6}, {"5", 4}, {"99", 98}, {"100", 100}, {"4", 4}, {"12", 12}};
    for (const auto& c : cases) {
        type("spin_sides", QString::fromLatin1(c.typed));
        EXPECT_EQ(widget<QSpinBox>("spin_sides")->value(), c.shown) << c.typed;
    }
}

// The single step is 2: up from 8 gives 10, and down twice gives 8, then 6.
TEST_F(CurveSweepTest, ArrowKeysStepTheSidesByTwo) {
    auto* sides = widget<QSpinBox>("spin_sides");
    QTest::keyClick(sides, Qt::Key_Up);
    EXPECT_EQ(sides->value(), 10);
    QTest::keyClick(sides, Qt::Key_Down);
    QTest::keyClick(sides, Qt::Key_Down);
    EXPECT_EQ(sides->value(), 6);
}

// The assertion makes sure PageDown really moved the slider off its default, so the equality at
// the end shows the value was kept rather than reset to 50.
TEST_F(CurveSweepTest, CurvePointsGreysOutTheDensityAndEvenBringsItBackWithItsValue) {
    auto* slider = widget<QSlider>("sldr_div_density");
    QTest::keyClick(slider, Qt::Key_PageDown);
    const int chosen = slider->value();
    ASSERT_NE(chosen, 50);

    const char* density[] = {"lbl_div_density", "sldr_div_density", "lbl_div_density_value"};
    auto* distribution = widget<QComboBox>("cbo_div_dist_type");
    // findText avoids relying on item order; setCurrentIndex emits the change signal the window
    // reacts to, as a user's choice would.
    distribution->setCurrentIndex(distribution->findText(QStringLiteral("Curve Points")));
    for (const char* name : density) EXPECT_FALSE(widget<QWidget>(name)->isEnabled()) << name;
    distribution->setCurrentIndex(distribution->findText(QStringLiteral("Even")));
    for (const char* name : density) EXPECT_TRUE(widget<QWidget>(name)->isEnabled()) << name;
    EXPECT_EQ(slider->value(), chosen);
    EXPECT_EQ(widget<QLabel>("lbl_div_density_value")->text(), QString::number(chosen));
}

// The slider runs 1 to 100: Home shows 1, End shows 100, and Left steps one down to 99.
TEST_F(CurveSweepTest, SliderKeysUpdateTheDensityLabel) {
    auto* slider = widget<QSlider>("sldr_div_density");
    auto* label = widget<QLabel>("lbl_div_density_value");
    QTest::keyClick(slider, Qt::Key_Home);
    EXPECT_EQ(label->text(), QStringLiteral("1"));
    QTest::keyClick(slider, Qt::Key_End);
    EXPECT_EQ(label->text(), QStringLiteral("100"));
    QTest::keyClick(slider, Qt::Key_Left);
    EXPECT_EQ(label->text(), QStringLiteral("99"));
}

// Each row is checked and then unchecked before the next one, so exactly one row is on at a time;
// that is why only other == row may be enabled.
TEST_F(CurveSweepTest, EachStopCheckBoxEnablesExactlyItsOwnRowAndKeepsItsValues) {
    // The check box itself is left out: it stays enabled whatever its state.
    auto rowWidgets = [this](int row) {
        return std::vector<QWidget*>{widget<QWidget>(qPrintable(rowName("lbl_taper_stops_stop_%1", row))),
                                     widget<QWidget>(qPrintable(rowName("spin_taper_stops_stop_%1_position", row))),
                                     widget<QWidget>(qPrintable(rowName("dspin_taper_stops_stop_%1_factor", row)))};
    };
    for (int row = 1; row <= 9; ++row) {
        auto* on = widget<QCheckBox>(qPrintable(rowName("chk_taper_stops_stop_%1_on", row)));
        on->click();
        for (int other = 1; other <= 9; ++other)
            for (QWidget* w : rowWidgets(other))
                EXPECT_EQ(w->isEnabled(), other == row) << "checked " << row << ", " << w->objectName().toStdString();

        // Values are typed while the row is enabled. After unchecking, the greyed-out boxes must
        // still hold 33 and 2.5.
        type(qPrintable(rowName("spin_taper_stops_stop_%1_position", row)), QStringLiteral("33"));
        type(qPrintable(rowName("dspin_taper_stops_stop_%1_factor", row)), QStringLiteral("2.5"));
        on->click();
        for (QWidget* w : rowWidgets(row)) EXPECT_FALSE(w->isEnabled()) << w->objectName().toStdString();
        EXPECT_EQ(widget<QSpinBox>(qPrintable(rowName("spin_taper_stops_stop_%1_position", row)))->value(), 33);
        EXPECT_EQ(widget<QDoubleSpinBox>(qPrintable(rowName("dspin_taper_stops_stop_%1_factor", row)))->value(), 2.5);
    }
}

TEST_F(CurveSweepTest, FixedStopsCannotBeUncheckedButTheirFactorsCanBeEdited) {
    // Opens the taper section first so the end stops are shown on screen. Their check boxes are
    // disabled and ignore the click, while their factor boxes still take typed values.
    widget<ToggleButton>("tbtn_taper_header")->click();
    for (const char* end : {"first", "last"}) {
        auto* on = widget<QCheckBox>(qPrintable(QStringLiteral("chk_taper_stops_stop_%1_on").arg(end)));
        QTest::mouseClick(on, Qt::LeftButton);
        EXPECT_TRUE(on->isChecked()) << end;
        const QString factor = QStringLiteral("dspin_taper_stops_stop_%1_factor").arg(end);
        type(qPrintable(factor), QStringLiteral("7.25"));
        EXPECT_EQ(widget<QDoubleSpinBox>(qPrintable(factor))->value(), 7.25) << end;
    }
}

// The group counts as visible only while the window is shown. Hiding it with the toggle must leave
// the row 4 and smoothing choices untouched.
TEST_F(CurveSweepTest, TheTaperingToggleShowsAndHidesTheStopsAndKeepsThem) {
    auto* toggle = widget<ToggleButton>("tbtn_taper_header");
    auto* group = widget<QGroupBox>("grp_taper");
    QTest::mouseClick(toggle, Qt::LeftButton);
    EXPECT_TRUE(toggle->isToggleOn());
    EXPECT_TRUE(group->isVisible());

    widget<QCheckBox>("chk_taper_stops_stop_4_on")->click();
    widget<QCheckBox>("chk_taper_smooth_on")->click();
    QTest::mouseClick(toggle, Qt::LeftButton);
    EXPECT_FALSE(group->isVisible());
    EXPECT_TRUE(widget<QCheckBox>("chk_taper_stops_stop_4_on")->isChecked());
    EXPECT_TRUE(widget<QSpinBox>("spin_taper_stops_stop_4_position")->isEnabled());
    EXPECT_FALSE(widget<QCheckBox>("chk_taper_smooth_on")->isChecked());
}

// While the window is open, showing it again keeps the same instance and its edits. After closing
// and flushing deferred deletes, the static pointer is null, and open() builds a new window with
// the defaults.
TEST_F(CurveSweepTest, ShowingAgainRaisesTheSameWindowAndReopeningRestoresTheDefaults) {
    type("dspin_radius", QStringLiteral("3.5"));
    widget<QCheckBox>("chk_taper_stops_stop_2_on")->click();
    widget<ToggleButton>("tbtn_taper_header")->click();

    showCurveSweep();
    EXPECT_EQ(CurveSweep::sCurveSweep, window);
    EXPECT_EQ(widget<QDoubleSpinBox>("dspin_radius")->value(), 3.5);

    window->close();
    // Runs the deletion that closing scheduled, so the static pointer can be checked after the
    // window is gone.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(CurveSweep::sCurveSweep, nullptr);

    open();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(widget<QDoubleSpinBox>("dspin_radius")->value(), 10.0);
    EXPECT_FALSE(widget<QCheckBox>("chk_taper_stops_stop_2_on")->isChecked());
    EXPECT_FALSE(widget<QSpinBox>("spin_taper_stops_stop_2_position")->isEnabled());
    EXPECT_FALSE(widget<ToggleButton>("tbtn_taper_header")->isToggleOn());
    EXPECT_TRUE(widget<QGroupBox>("grp_taper")->isHidden());
}

// The taper group's style sheet is the group box's own: the stop spin boxes inside it keep
// the height of a spin box that no rule reaches, and draw their up arrow as well as their
// down arrow.
TEST_F(CurveSweepTest, StopSpinBoxesKeepTheirHeightAndTheirUpArrow) {
    // Dark pixels in the upper and the lower half of a spin box's button column.
    auto arrowPixels = [](QAbstractSpinBox* box) {
        // Renders the box and counts pixels of grey below 128 in the columns from 14 to 4 pixels
        // from the right edge, where the arrows sit. For a height of 22, rows 0–10 count as up and
        // rows 11–21 as down.
        const QImage image = box->grab().toImage();
        int up = 0, down = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = image.width() - 14; x < image.width() - 3; ++x)
                if (qGray(image.pixel(x, y)) < 128) ++(y < image.height() / 2 ? up : down);
        return std::make_pair(up, down);
    };
    // Spin boxes of both kinds, with both steps open, under a style sheet that holds no
    // rule for them.
    QWidget plain;
    // A style sheet that only styles labels, so the reference boxes are drawn through the
    // style-sheet path with no rule that reaches them.
    plain.setStyleSheet(QStringLiteral("QLabel { }"));
    QSpinBox plainSpin(&plain);
    // A value strictly inside the range leaves both arrows enabled. The double box's default range
    // of 0 to 99.99 does the same for 0.5.
    plainSpin.setRange(1, 100);
    plainSpin.setValue(30);
    QDoubleSpinBox plainDouble(&plain);
    plainDouble.setValue(0.5);
    // Child widgets of a window that is never shown are not laid out, so the boxes are sized to
    // their hints before they are grabbed.
    plainSpin.resize(plainSpin.sizeHint());
    plainDouble.resize(plainDouble.sizeHint());

    // Opens the taper group and enables row 3 so its boxes are drawn enabled; processEvents lets
    // layout and styling settle first.
    widget<ToggleButton>("tbtn_taper_header")->click();
    widget<QCheckBox>("chk_taper_stops_stop_3_on")->click();
    QCoreApplication::processEvents();
    for (const char* name : {"dspin_taper_stops_stop_first_factor", "dspin_taper_stops_stop_last_factor",
                             "spin_taper_stops_stop_3_position", "dspin_taper_stops_stop_3_factor"}) {
        auto* box = widget<QAbstractSpinBox>(name);
        // Position boxes are QSpinBox and factor boxes QDoubleSpinBox; each is compared with the
        // plain box of its own kind.
        QAbstractSpinBox* reference = qobject_cast<QSpinBox*>(box) ? static_cast<QAbstractSpinBox*>(&plainSpin) : &plainDouble;
        EXPECT_EQ(box->sizeHint().height(), reference->sizeHint().height()) << name;
        EXPECT_EQ(box->height(), box->sizeHint().height()) << name;
        const auto arrows = arrowPixels(box);
        EXPECT_GT(arrows.first, 0) << name << ": no up arrow";
        // Equal dark-pixel counts in both halves mean both arrows are drawn alike and enabled. The
        // next check also requires the same counts as the plain reference.
        EXPECT_EQ(arrows.first, arrows.second) << name;
        EXPECT_EQ(arrows, arrowPixels(reference)) << name;
    }
}

}  // namespace
