#include "about.h"

#include "toolwindow.h"
#include "ui_AboutForm.h"

About* About::sAbout = nullptr;

void showAbout() { showWindow(About::sAbout); }

About::About(QWidget* parent, Qt::WindowFlags flags) : QWidget(parent, flags), ui(new Ui_AboutForm) {
    ui->setupUi(this);
}

About::~About() {
    // The window lives until the host's main window goes; should that happen, the next
    // "About" must build a new one rather than show a deleted one.
    if (sAbout == this) sAbout = nullptr;
    delete ui;
}
