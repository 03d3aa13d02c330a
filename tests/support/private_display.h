// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// An X server of the test's own (Xvfb, on a display it picks itself) with a window manager
// (openbox) on it, for tests that must see what the window manager sees. Make it before
// Qt's application object: it points DISPLAY at the server and Qt at the xcb platform.

#include <QString>

class PrivateDisplay {
  public:
    PrivateDisplay();
    ~PrivateDisplay();
    PrivateDisplay(const PrivateDisplay &) = delete;
    PrivateDisplay &operator=(const PrivateDisplay &) = delete;

    // Empty when the server and the window manager run; else what went wrong.
    QString error() const { return error_; }

  private:
    int server_ = -1;  // pid of Xvfb
    int manager_ = -1; // pid of openbox
    QString error_;
};

// The properties of an X window as `xprop -notype` prints them, or the reason it could not.
QString windowProperties(unsigned long window, const QStringList &names);
