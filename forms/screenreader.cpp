// SPDX-License-Identifier: GPL-3.0-or-later
#include "screenreader.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QTimer>

#include <algorithm>
#include <map>
#include <vector>

namespace forms {

QString ShownText(const QWidget *root) {
    // Lines by their top, each line's labels by their left.
    std::map<int, std::vector<std::pair<int, QString>>> lines;
    for (const QLabel *label : root->findChildren<QLabel *>()) {
        if (!label->isVisibleTo(root->window()))
            continue;
        // The accessible name: the text as shown, without the accelerator marks.
        QAccessibleInterface *a =
            QAccessible::queryAccessibleInterface(const_cast<QLabel *>(label));
        const QString text = a ? a->text(QAccessible::Name) : label->text();
        if (text.trimmed().isEmpty())
            continue;
        const QPoint at = label->mapTo(root->window(), QPoint());
        lines[at.y()].emplace_back(at.x(), text);
    }
    QStringList out;
    for (auto &[top, words] : lines) {
        std::sort(words.begin(), words.end());
        QStringList line;
        for (const auto &w : words)
            line << w.second;
        out << line.join(QLatin1Char(' '));
    }
    return out.join(QLatin1Char('\n'));
}

namespace {
// A notification that screen readers read as it appears, and that draws nothing: a pixel
// without a background of its own.
class Announcer : public QWidget {
  public:
    explicit Announcer(QWidget *window) : QWidget(window) {
        setObjectName(QStringLiteral("forms.announcer"));
        setGeometry(0, 0, 1, 1);
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setFocusPolicy(Qt::NoFocus);
        // A view made while QWidget was being built took it for a plain widget.
        if (QAccessibleInterface *a = QAccessible::queryAccessibleInterface(this))
            QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(a));
    }
};

class AnnouncerAccessible : public QAccessibleWidget {
  public:
    explicit AnnouncerAccessible(QWidget *w) : QAccessibleWidget(w, QAccessible::Notification) {}
    QString text(QAccessible::Text t) const override {
        return t == QAccessible::Name ? widget()->accessibleName() : QString();
    }
    // Owned by the application, as a desktop's notifications are: a screen reader reads a
    // notification within a window with the whole window's text before it, and so the
    // page twice.
    QAccessibleInterface *parent() const override {
        return QAccessible::queryAccessibleInterface(qApp);
    }
};

QAccessibleInterface *announcerAccessible(const QString &, QObject *object) {
    auto *w = dynamic_cast<Announcer *>(object);
    return w ? new AnnouncerAccessible(w) : nullptr;
}
} // namespace

namespace {
// Qt turns accessibility on when a screen reader is there, and only then makes its link to
// it (which asks the reader what it listens to) in the same call. What happened before
// goes nowhere: the activation of a window shown while the link was still being sought
// (slow on a busy machine), and the focus its first control took. A window that was
// active as accessibility came on was activated unheard; once the link is there (the
// next turn of the event loop) it is told again, with its focus. One activated later
// was heard, and is not told twice.
class ReaderArrival : public QAccessible::ActivationObserver {
  public:
    void accessibilityActiveChanged(bool active) override {
        QPointer<QWidget> window = QApplication::activeWindow();
        if (!active || !window)
            return;
        QTimer::singleShot(0, window, [window] {
            if (window != QApplication::activeWindow() || !QAccessible::isActive())
                return;
            QAccessible::State activated;
            activated.active = true;
            QAccessibleStateChangeEvent activation(window, activated);
            QAccessible::updateAccessibility(&activation);
            QWidget *focus = QApplication::focusWidget();
            QAccessibleEvent focused(focus && focus->window() == window ? focus : window.data(),
                                     QAccessible::Focus);
            QAccessible::updateAccessibility(&focused);
        });
    }
};
} // namespace

void RetellWhenReaderArrives() {
    // To the program's end: Qt turns accessibility on and off only while it runs.
    static ReaderArrival arrival;
    static const bool installed = (QAccessible::installActivationObserver(&arrival), true);
    (void)installed;
}

void Announce(QWidget *window, const QString &text) {
    static const bool factory = (QAccessible::installFactory(announcerAccessible), true);
    (void)factory;
    // By name: Announcer has no meta-object of its own for findChild to tell it apart.
    QWidget *a =
        window->findChild<QWidget *>(QStringLiteral("forms.announcer"), Qt::FindDirectChildrenOnly);
    if (!a)
        a = new Announcer(window);
    a->hide();
    a->setAccessibleName(text);
    a->raise();
    a->show();
}
} // namespace forms
