// The About window: the product, its version and web address, the licence notice and the
// credits of the third-party software the tools rely on.
#pragma once

#include <QWidget>

class Ui_AboutForm;

class About : public QWidget {
    Q_OBJECT

public:
    About(QWidget* parent, Qt::WindowFlags flags);
    ~About() override;

    static About* sAbout;

    Ui_AboutForm* ui;
};

// Shows the About window, building it on first use; closing it only hides it.
void showAbout();
