// The frame shared by the plug-in's windows: one instance per class, built on demand as a
// child of the host's main window that stays on top of it; the tool windows are floating
// dock widgets that delete themselves on close and may dock only left or right.
#pragma once

#include <mudbox/mudbox.h>

#include <QDockWidget>
#include <QWidget>

// Shows the one window of a class and raises it, building it first while there is none.
// Tool windows clear the pointer in their destructors, so the next call builds a fresh
// window with the form's defaults.
template <class Window>
void showWindow(Window*& instance) {
    QWidget* mainWindow = mudbox::Kernel()->Interface()->MainWindow();
    if (!instance) instance = new Window(mainWindow, Qt::Window | Qt::WindowStaysOnTopHint);
    instance->show();
    instance->raise();
}

// Builds a tool window's frame on its freshly constructed dock: deleted on close,
// floating, docking left or right only; the form is built on a content widget that
// becomes the dock's widget; the dock takes the form's title and its size, plus the extra
// height of the dock's own title bar.
template <class Form>
QWidget* buildToolWindow(QDockWidget* window, Form* ui, int extraHeight) {
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->setFloating(true);
    window->setAllowedAreas(Qt::LeftDockWidgetArea | Qt::RightDockWidgetArea);
    QWidget* content = new QWidget(window);
    ui->setupUi(content);
    window->setWidget(content);
    window->setWindowTitle(content->windowTitle());
    window->resize(content->size());
    window->resize(content->width(), content->height() + extraHeight);
    return content;
}
