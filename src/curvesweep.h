// The Curve Sweep window: sweeps a tube of quads along the selected mesh curve.
#pragma once

#include <mudbox/mudbox.h>

#include <QDockWidget>
#include <QVector>

class Ui_CurveSweepForm;

// One sample of the swept curve.
struct SweepPoint {
    mudbox::Vector position;  // point on the curve, in the host's curve coordinates
    mudbox::Vector normal;    // surface normal, blended between curve points (not re-normalised)
    float radius;             // tube radius at the sample; set by the taper
    float distance;           // length of curve from the first sample
};

// One stop of the taper profile.
struct TaperStop {
    float position;  // fraction of the curve length: 0 at the first sample, 1 at the last
    float factor;    // multiple of the radius at that position
};

class CurveSweep : public QDockWidget {
    Q_OBJECT

public:
    CurveSweep(QWidget* parent, Qt::WindowFlags flags);
    ~CurveSweep() override;

    static CurveSweep* sCurveSweep;

    Ui_CurveSweepForm* ui;

    // "Sweep Curve": checks the selection, samples and tapers the curve, builds the tube
    // and adds it to the scene as "SweepMesh".
    void sweepCurve();

    // The samples of the curve by the window's distribution ("Even" or "Curve Points").
    // Empty when the curve offers no length to sample.
    mudbox::Store<SweepPoint> getSweepPoints(const mudbox::MudboxCurve* curve);
    // The taper stops of the window, sorted by position: the fixed first stop, the checked
    // stops (the first row wins a shared position), the fixed last stop.
    QVector<TaperStop> getTaperStops();
    // Sets the radius of every sample from the window's radius and taper profile; the
    // blended factor never falls below 0.1, the smallest factor a stop can hold.
    void taperSweepPoints(mudbox::Store<SweepPoint>& points);

    // Handlers that keep the controls consistent.
    void toggleDivType();
    void forceEvenSides();
    void toggleTaperStop_1();
    void toggleTaperStop_2();
    void toggleTaperStop_3();
    void toggleTaperStop_4();
    void toggleTaperStop_5();
    void toggleTaperStop_6();
    void toggleTaperStop_7();
    void toggleTaperStop_8();
    void toggleTaperStop_9();
    void toggleTaperGroup();
    void setDensityLabel();

private:
    // Enables or greys out the label, position and factor of taper stop row (1 to 9)
    // by its check box.
    void toggleTaperStop(int row);
};

// Shows the CurveSweep window, building it when there is none.
void showCurveSweep();
