// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A scripted user for window tests. Each step names the window it expects on top and
// what to do there; steps run one by one whenever the program waits for input, inside
// whichever loop (main, modal, message box) is running, exactly as a person at the
// keyboard would act. A step that finds another window on top fails the run with what it
// found and ends every loop, so a test never hangs on an unexpected box. Nor does it hang
// on a window that should have closed and did not: a program that still waits for input
// AfterLastStepMs after the last step ran fails the run, naming the window on top.
//
//   ScriptedUser user;
//   user.on(win::Warning, "Chyba při otevírání souboru :\nmaso.dat").press("OK");
//   user.on(win::Main).click("Button2");
//   RunProgram();
//   QVERIFY2(user.finished(), qPrintable(user.failure()));

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QPoint>
#include <QString>

#include <functional>
#include <vector>

class QTimer;
class QWidget;

// A window as the script finds it: by its object name (a form's is its reference, e.g.
// "HL_form"; message boxes are "WarningBox" and "FailureBox"), never by its title, which
// two windows may share. The title is what the window shows, for tests that check it.
struct Window {
    QString name;
    QString title;
};

class ScriptedUser {
  public:
    // Generous: it only ever ends a run that is going nowhere.
    static constexpr int AfterLastStepMs = 15000;

    ScriptedUser();
    ~ScriptedUser();
    ScriptedUser(const ScriptedUser &) = delete;
    ScriptedUser &operator=(const ScriptedUser &) = delete;

    // The window the following steps expect on top and, for a message box, its text (a
    // null text matches any). Window{} takes whichever window is on top.
    ScriptedUser &on(const Window &window, const QString &text = QString());

    // Clicks the centre of the named control (or at a point inside it) through the
    // window, so a window blocked by a modal one ignores it, as it ignores a real click.
    ScriptedUser &click(const QString &objectName);
    ScriptedUser &clickAt(const QString &objectName, QPoint pos);
    // Presses the button with this text (message boxes, dialogs).
    ScriptedUser &press(const QString &buttonText);
    // Gives the control the focus and types the text as key events carrying it.
    ScriptedUser &type(const QString &objectName, const QString &text);
    // Gives the control the focus and presses one key.
    ScriptedUser &key(const QString &objectName, int key, int modifiers = 0);
    // The window's close box.
    ScriptedUser &closeWindow();
    // Any code at this point, run with the expected window on top.
    ScriptedUser &act(std::function<void()> action);
    // Holds the script until the condition holds with the expected window on top: for what
    // the program does a moment after an input (a shortcut's click, a window's activation).
    // Fails, naming what it waited for, when it has not come within a generous bound.
    ScriptedUser &waitFor(std::function<bool()> condition, const QString &what);

    // Every step ran and none failed.
    bool finished() const { return failure_.isEmpty() && next_ == steps_.size(); }
    QString failure() const;
    // Steps that have run so far.
    std::size_t stepsDone() const { return next_; }

    // The window a person sees on top: the active modal window, else the active one.
    static QWidget *topWindow();
    // The widget of that name inside the window, or nullptr.
    static QWidget *find(QWidget *window, const QString &objectName);
    // Clicks a widget through its window, as a real mouse click arrives.
    static void clickThroughWindow(QWidget *widget, QPoint pos);
    // The window's close box, as the window system delivers it.
    static void closeBox(QWidget *window);

  private:
    struct Step {
        QString window;
        QString text;
        QString what;
        std::function<void(QWidget *window)> run;
        std::function<bool()> ready; // empty: ready once its window is on top
    };
    ScriptedUser &add(QString what, std::function<void(QWidget *window)> run);
    void idle();
    void watch();
    void fail(const QString &why);

    std::vector<Step> steps_;
    std::size_t next_ = 0;
    QString window_;
    QString text_;
    QString failure_;
    // Since when the next step has been waiting for its window or its condition.
    QDeadlineTimer waiting_;
    bool isWaiting_ = false;
    // Since the last step ran; and the tick that looks at it inside the program's loops.
    QElapsedTimer sinceLastStep_;
    QTimer *watchdog_;
};
