// A fresh host with a tool's window open for every test: the window is opened as the
// host's menu opens it, through the tool's show function, and its widgets are found by
// their object names.
#pragma once

#include "host_fixture.h"

#include <QPushButton>
#include <QString>
#include <QTest>
#include <QWidget>

// `Show` is the tool's show function and `Instance` the pointer to its one window.
template <class Window, void (*Show)(), Window*& Instance>
class ToolWindowTest : public HostTest {
protected:
    void SetUp() override {
        HostTest::SetUp();
        open();
        ASSERT_NE(window, nullptr);
    }

    // Shows the window through the tool's show function and takes it as `window`: the one
    // already open, or a fresh one with the form's defaults after it was closed.
    void open() {
        Show();
        window = Instance;
    }

    // The window's widget of that object name (a failed test when there is none).
    template <class Widget = QWidget>
    Widget* widget(const char* name) {
        auto* found = window->template findChild<Widget*>(QString::fromLatin1(name));
        EXPECT_NE(found, nullptr) << name;
        return found;
    }
    template <class Widget = QWidget>
    Widget* widget(const QString& name) {
        auto* found = window->template findChild<Widget*>(name);
        EXPECT_NE(found, nullptr) << name.toStdString();
        return found;
    }
    // Clicks the push button of that object name with the left mouse button, as a user does.
    void click(const char* name) { QTest::mouseClick(widget<QPushButton>(name), Qt::LeftButton); }

    Window* window = nullptr;
};
