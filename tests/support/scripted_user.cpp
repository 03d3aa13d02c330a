// SPDX-License-Identifier: GPL-3.0-or-later
#include "scripted_user.h"

#include "forms/forms.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QMessageBox>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <qpa/qwindowsysteminterface.h>

namespace {
QString describe(QWidget *w) {
    if (!w)
        return QStringLiteral("no window");
    QString s = QStringLiteral("window %1 ('%2')").arg(w->objectName(), w->windowTitle());
    if (auto *box = qobject_cast<QMessageBox *>(w))
        s += QStringLiteral(" with text '%1'").arg(box->text());
    return s;
}

QString textOf(QWidget *w) {
    if (auto *box = qobject_cast<QMessageBox *>(w))
        return box->text();
    return QString();
}

// Ends every loop so that a failed script lets the test finish.
void abandon() {
    if (Application)
        Application->Terminate();
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *dialog = qobject_cast<QDialog *>(w); dialog && dialog->isVisible())
            dialog->reject();
}
} // namespace

void ScriptedUser::closeBox(QWidget *window) {
    // As the window system delivers it, so a window blocked by a modal one stays open.
    QWindowSystemInterface::handleCloseEvent<QWindowSystemInterface::SynchronousDelivery>(
        window->windowHandle());
}

ScriptedUser::ScriptedUser() : watchdog_(new QTimer) {
    Application->OnIdle = [this] { idle(); };
    sinceLastStep_.start();
    watchdog_->setInterval(100);
    QObject::connect(watchdog_, &QTimer::timeout, [this] { watch(); });
    watchdog_->start();
}

ScriptedUser::~ScriptedUser() {
    delete watchdog_;
    if (Application)
        Application->OnIdle = nullptr;
}

// The tick runs only inside the program's loops, so time the test spends outside them
// counts for nothing.
void ScriptedUser::watch() {
    if (!failure_.isEmpty() || steps_.empty() || next_ < steps_.size() ||
        sinceLastStep_.elapsed() < AfterLastStepMs)
        return;
    failure_ = QStringLiteral("all %1 steps ran, but %2 s later the program still waits for "
                              "input, %3 on top")
                   .arg(steps_.size())
                   .arg(AfterLastStepMs / 1000)
                   .arg(describe(topWindow()));
    abandon();
}

ScriptedUser &ScriptedUser::on(const Window &window, const QString &text) {
    window_ = window.name;
    text_ = text;
    return *this;
}

ScriptedUser &ScriptedUser::add(QString what, std::function<void(QWidget *)> run) {
    if (next_ == steps_.size())
        sinceLastStep_.restart();
    steps_.push_back({window_, text_, std::move(what), std::move(run), {}});
    return *this;
}

ScriptedUser &ScriptedUser::waitFor(std::function<bool()> condition, const QString &what) {
    if (next_ == steps_.size())
        sinceLastStep_.restart();
    steps_.push_back(
        {window_, text_, QStringLiteral("wait for %1").arg(what), [](QWidget *) {}, condition});
    return *this;
}

QWidget *ScriptedUser::topWindow() {
    if (QWidget *modal = QApplication::activeModalWidget())
        return modal;
    if (QWidget *active = QApplication::activeWindow())
        return active;
    return nullptr;
}

QWidget *ScriptedUser::find(QWidget *window, const QString &objectName) {
    if (!window)
        return nullptr;
    if (window->objectName() == objectName)
        return window;
    return window->findChild<QWidget *>(objectName);
}

void ScriptedUser::clickThroughWindow(QWidget *widget, QPoint pos) {
    QWidget *top = widget->window();
    QWindow *handle = top->windowHandle();
    const QPoint at = widget->mapTo(top, pos);
    QTest::mouseClick(handle, Qt::LeftButton, Qt::NoModifier, at);
}

ScriptedUser &ScriptedUser::click(const QString &objectName) {
    return add(QStringLiteral("click %1").arg(objectName), [this, objectName](QWidget *window) {
        QWidget *w = find(window, objectName);
        if (!w)
            return fail(QStringLiteral("no control %1 in %2").arg(objectName, describe(window)));
        clickThroughWindow(w, w->rect().center());
    });
}

ScriptedUser &ScriptedUser::clickAt(const QString &objectName, QPoint pos) {
    return add(QStringLiteral("click %1 at %2,%3").arg(objectName).arg(pos.x()).arg(pos.y()),
               [this, objectName, pos](QWidget *window) {
                   QWidget *w = find(window, objectName);
                   if (!w)
                       return fail(
                           QStringLiteral("no control %1 in %2").arg(objectName, describe(window)));
                   clickThroughWindow(w, pos);
               });
}

ScriptedUser &ScriptedUser::press(const QString &buttonText) {
    return add(QStringLiteral("press '%1'").arg(buttonText), [this, buttonText](QWidget *window) {
        for (auto *b : window->findChildren<QAbstractButton *>()) {
            QString t = b->text();
            t.remove(QLatin1Char('&'));
            if (t == buttonText && b->isVisible() && b->isEnabled()) {
                clickThroughWindow(b, b->rect().center());
                return;
            }
        }
        fail(QStringLiteral("no button '%1' in %2").arg(buttonText, describe(window)));
    });
}

ScriptedUser &ScriptedUser::type(const QString &objectName, const QString &text) {
    return add(QStringLiteral("type '%1' into %2").arg(text, objectName), [this, objectName,
                                                                           text](QWidget *window) {
        QWidget *w = find(window, objectName);
        if (!w)
            return fail(QStringLiteral("no control %1 in %2").arg(objectName, describe(window)));
        w->setFocus(Qt::MouseFocusReason);
        // QTest::keyClicks cannot type Czech letters; events carrying the text can.
        for (QChar ch : text) {
            QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, ch);
            QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, ch);
            QApplication::sendEvent(w, &press);
            QApplication::sendEvent(w, &release);
        }
    });
}

ScriptedUser &ScriptedUser::key(const QString &objectName, int key, int modifiers) {
    return add(QStringLiteral("key %1 in %2").arg(key).arg(objectName),
               [this, objectName, key, modifiers](QWidget *window) {
                   QWidget *w = find(window, objectName);
                   if (!w)
                       return fail(
                           QStringLiteral("no control %1 in %2").arg(objectName, describe(window)));
                   w->setFocus(Qt::TabFocusReason);
                   QTest::keyClick(w, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
               });
}

ScriptedUser &ScriptedUser::closeWindow() {
    return add(QStringLiteral("close box"), [](QWidget *window) { closeBox(window); });
}

ScriptedUser &ScriptedUser::act(std::function<void()> action) {
    return add(QStringLiteral("action"), [action = std::move(action)](QWidget *) { action(); });
}

QString ScriptedUser::failure() const {
    if (!failure_.isEmpty())
        return failure_;
    if (next_ < steps_.size())
        return QStringLiteral("the program ended before step %1 (%2 in '%3')")
            .arg(next_ + 1)
            .arg(steps_[next_].what, steps_[next_].window);
    return QString();
}

void ScriptedUser::fail(const QString &why) {
    if (failure_.isEmpty())
        failure_ = QStringLiteral("step %1: %2").arg(next_).arg(why);
    abandon();
}

void ScriptedUser::idle() {
    if (!failure_.isEmpty() || next_ >= steps_.size())
        return;
    const Step &step = steps_[next_];
    QWidget *top = topWindow();
    const bool windowOk = top && (step.window.isEmpty() || top->objectName() == step.window);
    const bool textOk = step.text.isNull() || (top && textOf(top) == step.text);
    if (!windowOk || !textOk || (step.ready && !step.ready())) {
        // Window activation may trail the show by an event or two, and a shortcut clicks a
        // moment after its key: look again shortly, up to a bound a busy machine keeps.
        constexpr int BoundMs = 20000;
        if (!isWaiting_) {
            isWaiting_ = true;
            waiting_ = QDeadlineTimer(BoundMs);
        }
        if (!waiting_.hasExpired()) {
            QTimer::singleShot(10, qApp, [] {});
            return;
        }
        failure_ = QStringLiteral("step %1 (%2): waited %3 s for window %4%5%6, found %7")
                       .arg(next_ + 1)
                       .arg(step.what)
                       .arg(BoundMs / 1000)
                       .arg(step.window,
                            step.text.isNull() ? QString()
                                               : QStringLiteral(" with text '%1'").arg(step.text),
                            windowOk && textOk ? QStringLiteral(" and its condition") : QString(),
                            describe(top));
        abandon();
        return;
    }
    isWaiting_ = false;
    ++next_;
    sinceLastStep_.restart();
    auto run = step.run; // the step may open a loop that runs the next steps
    const QString what = step.what;
    run(top);
    // A QVERIFY that failed inside the step returned from the step alone: go no further
    // with a script whose state is no longer what it assumes.
    if (QTest::currentTestFailed() && failure_.isEmpty()) {
        failure_ = QStringLiteral("step %1 (%2): a check failed in it").arg(next_).arg(what);
        abandon();
        return;
    }
    // Wake the loop so it looks at its exit condition again after the step.
    QMetaObject::invokeMethod(
        qApp, [] {}, Qt::QueuedConnection);
}
