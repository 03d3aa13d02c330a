// SPDX-License-Identifier: GPL-3.0-or-later
#include "layout_dump.h"

#include "forms/forms.h"
#include "forms/pagecontrol.h"
#include "forms/widgets.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QFile>
#include <QHash>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>

#include <cxxabi.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <typeinfo>

namespace {
QString quoted(const QString &text) {
    QString q = text;
    q.replace('\\', QLatin1String("\\\\")).replace('"', QLatin1String("\\\""));
    return '"' + q + '"';
}

QString className(const TControl &c) {
    int status = 0;
    std::unique_ptr<char, decltype(&std::free)> name(
        abi::__cxa_demangle(typeid(c).name(), nullptr, nullptr, &status), &std::free);
    return QString::fromLatin1(status == 0 ? name.get() : typeid(c).name());
}

QString colour(const QColor &c, const QColor &desktop) {
    return c == desktop ? QStringLiteral("desktop") : c.name();
}

// The colours a widget draws its text and its ground with.
QString colours(const QWidget *w) {
    QPalette::ColorRole ground = QPalette::Window, text = QPalette::WindowText;
    if (qobject_cast<const QPushButton *>(w)) {
        ground = QPalette::Button;
        text = QPalette::ButtonText;
    } else if (qobject_cast<const QLineEdit *>(w) || qobject_cast<const QAbstractItemView *>(w)) {
        ground = QPalette::Base;
        text = QPalette::Text;
    }
    // In the widget's own colour group: a disabled button greys as the desktop's do.
    const QPalette::ColorGroup group = w->palette().currentColorGroup();
    const QPalette desktop = QApplication::palette(w);
    const QString t = colour(w->palette().color(text), desktop.color(group, text));
    const QString g = colour(w->palette().color(ground), desktop.color(group, ground));
    return t == g && t == QLatin1String("desktop") ? t : t + QStringLiteral(" on ") + g;
}

QString font(const QWidget *w) {
    const QFont f = w->font();
    return QStringLiteral("font %1 %2%3")
        .arg(quoted(forms::designFace(f.family())))
        .arg(f.pixelSize())
        .arg(f.bold() ? QStringLiteral(" bold") : QString());
}

// The text a control shows, where it has one.
bool textOf(const TControl &c, QString *text) {
    const QWidget *w = c.Widget();
    if (auto *sheet = dynamic_cast<const TTabSheet *>(&c)) {
        auto *pages = static_cast<const QTabWidget *>(sheet->PageControl()->Widget());
        *text = pages->tabText(sheet->PageIndex());
    } else if (auto *label = qobject_cast<const QLabel *>(w)) {
        if (!label->pixmap().isNull())
            return false;
        *text = label->text();
    } else if (auto *button = qobject_cast<const QAbstractButton *>(w)) {
        *text = button->text();
    } else if (auto *box = qobject_cast<const QGroupBox *>(w)) {
        *text = box->title();
    } else if (auto *edit = qobject_cast<const QLineEdit *>(w)) {
        *text = edit->text();
    } else {
        return false;
    }
    return true;
}

QString size(const QSize &s) {
    return QStringLiteral("%1x%2").arg(s.width()).arg(s.height());
}

void dumpControl(const TControl &c, int depth, QStringList &lines) {
    const QWidget *w = c.Widget();
    QStringList f{className(c), QString::fromLatin1(c.Name().c_str())};
    // A page lies where its page control puts it.
    if (!dynamic_cast<const TTabSheet *>(&c))
        f << QStringLiteral("%1,%2").arg(w->x()).arg(w->y()) << size(w->size());
    QString text;
    if (textOf(c, &text))
        f << quoted(text);
    if (!w->toolTip().isEmpty())
        f << QStringLiteral("hint") << quoted(w->toolTip());
    if (auto *label = qobject_cast<const QLabel *>(w); label && !label->pixmap().isNull())
        f << QStringLiteral("picture") << size(label->pixmap().size());
    if (auto *button = qobject_cast<const QAbstractButton *>(w); button && !button->icon().isNull())
        f << QStringLiteral("picture") << size(button->iconSize());
    if (auto *pages = qobject_cast<const QTabWidget *>(w); pages && pages->tabBar()->isHidden())
        f << QStringLiteral("tabs hidden");
    f << font(w) << QStringLiteral("colors") << colours(w);
    if (!w->isEnabled())
        f << QStringLiteral("disabled");
    if (w->isHidden())
        f << QStringLiteral("hidden");
    if (auto *radio = qobject_cast<const QRadioButton *>(w); radio && radio->isChecked())
        f << QStringLiteral("checked");
    if (auto *push = qobject_cast<const QPushButton *>(w); push && push->isDefault())
        f << QStringLiteral("default");
    if (c.TabOrder() >= 0)
        f << QStringLiteral("tab %1").arg(c.TabOrder());
    lines << QString(2 * depth, ' ') + f.join(' ');
    if (auto *container = dynamic_cast<const TWinControl *>(&c))
        for (const auto &child : container->Controls())
            dumpControl(*child, depth + 1, lines);
}
} // namespace

QString DumpLayout(const TForm &form) {
    const QWidget *w = form.Widget();
    QStringList frame;
    const Qt::WindowFlags flags = w->windowFlags();
    if (flags & Qt::WindowMinimizeButtonHint)
        frame << QStringLiteral("minimise");
    if (flags & Qt::WindowMaximizeButtonHint)
        frame << QStringLiteral("maximise");
    if (flags & Qt::WindowCloseButtonHint)
        frame << QStringLiteral("close");
    if (w->minimumSize() != w->maximumSize())
        frame << QStringLiteral("resizable");
    QStringList lines{QStringLiteral("window %1 %2 client %3 colors %4 %5 frame %6")
                          .arg(QString::fromLatin1(form.Name().c_str()), quoted(w->windowTitle()),
                               size(w->size()), colours(w), font(w), frame.join(' '))};
    for (const auto &child : form.Controls())
        dumpControl(*child, 0, lines);
    // The controls by their widgets, to name the widgets the focus chain visits.
    QHash<const QWidget *, const TControl *> byWidget;
    const std::function<void(const TWinControl &)> collect = [&](const TWinControl &parent) {
        for (const auto &child : parent.Controls()) {
            byWidget.insert(child->Widget(), child.get());
            if (auto *inner = dynamic_cast<const TWinControl *>(child.get()))
                collect(*inner);
        }
    };
    collect(form);
    QStringList keys;
    for (QWidget *next = w->nextInFocusChain(); next && next != w; next = next->nextInFocusChain())
        if (const TControl *c = byWidget.value(next); c && (next->focusPolicy() & Qt::TabFocus))
            keys << QString::fromLatin1(c->Name().c_str());
    lines << QStringLiteral("keys ") + keys.join(' ');
    return lines.join('\n') + '\n';
}

QString DiffFromReference(const QString &referencePath, const QString &dump) {
    QFile ref(referencePath);
    if (ref.open(QIODevice::ReadOnly) && QString::fromUtf8(ref.readAll()) == dump)
        return {};
    QTemporaryDir dir;
    const QString shown = dir.filePath(QStringLiteral("dump"));
    QFile out(shown);
    if (!out.open(QIODevice::WriteOnly) || out.write(dump.toUtf8()) < 0)
        return QStringLiteral("cannot write %1").arg(shown);
    out.close();
    QProcess diff;
    diff.start(QStringLiteral("diff"),
               {QStringLiteral("-u"), QStringLiteral("--label"), referencePath,
                QStringLiteral("--label"), QStringLiteral("as shown"),
                QFile::exists(referencePath) ? referencePath : QStringLiteral("/dev/null"), shown});
    diff.waitForFinished(-1);
    const QString text =
        QString::fromUtf8(diff.readAllStandardOutput() + diff.readAllStandardError());
    return text.isEmpty() ? QStringLiteral("%1 differs").arg(referencePath) : text;
}
