// SPDX-License-Identifier: GPL-3.0-or-later
// The sorted list box: its view shows the list itself, follows every change of it, and
// tells the user's selections from the program's.

#include "fixtures.h"
#include "forms/forms.h"
#include "forms/listbox.h"

#include <QAbstractItemModelTester>
#include <QAbstractItemView>
#include <QAccessible>
#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QPainter>
#include <QScreen>
#include <QScrollBar>
#include <QSet>
#include <QStyleHints>
#include <QTest>
#include <QWheelEvent>

#include <algorithm>
#include <climits>
#include <set>
#include <tuple>

namespace {
// A list box of the editor's size, and a button the focus can move to.
class TBoxForm : public TForm {
  public:
    TListBox *ListBox1 = nullptr;
    TButton *Button1 = nullptr;
    int clicks = 0;
    void ListBox1Click(TObject *) { ++clicks; }
    static const FormLayout<TBoxForm> Layout;
};
TBoxForm *BoxForm = nullptr;

const FormLayout<TBoxForm> TBoxForm::Layout = {
    .Name = "BoxForm",
    .Caption = "Box",
    .ClientWidth = 460,
    .ClientHeight = 280,
    .Controls = {control(FIELD(ListBox1), {10, 10, 345, 257})
                     .tab(0)
                     .set(&TListBox::SetItemHeight, 13)
                     .on(&TListBox::OnClick, &TBoxForm::ListBox1Click),
                 control(FIELD(Button1), {365, 10, 89, 33}, "Vymazat").tab(1)}};

QAbstractItemView *view() {
    return static_cast<QAbstractItemView *>(BoxForm->ListBox1->Widget());
}

QStringList shown() {
    QStringList rows;
    auto *m = view()->model();
    for (int i = 0; i < m->rowCount(); ++i)
        rows << m->index(i, 0).data().toString();
    return rows;
}

QModelIndex row(int r) {
    return view()->model()->index(r, 0);
}

bool inSight(int r) {
    return view()->viewport()->rect().contains(view()->visualRect(row(r)));
}

// "0000\n0001\n…": names whose order is their number.
AnsiString numbered(int count) {
    AnsiString text;
    for (int i = 0; i < count; ++i)
        text += QString::asprintf("%04d\n", i).toStdString();
    return text;
}

// The centre of a row, in the view's viewport.
QPoint rowCentre(int row) {
    return view()->visualRect(view()->model()->index(row, 0)).center();
}

// The colour group rows are painted in: the window's state decides it, not the focus.
QPalette::ColorGroup rowGroup(const QWidget *w) {
    return !w->isEnabled()       ? QPalette::Disabled
           : w->isActiveWindow() ? QPalette::Active
                                 : QPalette::Inactive;
}

// The view's rows as its paint event draws them.
QImage painted() {
    return view()->viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

QRgb mostCommonColour(const QImage &image) {
    QHash<QRgb, int> count;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            ++count[image.pixel(x, y)];
    QRgb most = 0;
    for (auto it = count.cbegin(); it != count.cend(); ++it)
        if (it.value() > count.value(most, -1))
            most = it.key();
    return most;
}

// What a row of the painted view shows against what its name says it should: empty when
// it shows the whole name on the colour it should lie on (the highlight when it is
// selected, else the base); else what it shows instead. The test draws the name itself
// in the view's font and ink on that colour, and holds the two pictures' ink against each
// other, a few pixels' shift allowed for the style's margins.
QString rowFault(const QImage &shot, int r, const QString &name, bool selected) {
    const QAbstractItemView *v = view();
    const QString what = QStringLiteral("row %1 '%2'%3")
                             .arg(r)
                             .arg(name, selected ? QStringLiteral(" (selected)") : QString());
    const qreal dpr = shot.devicePixelRatio();
    auto device = [dpr](const QRect &r) { return QRect(r.topLeft() * dpr, r.size() * dpr); };
    // A row cut by the bottom edge is held against the part of its name in sight.
    const QRect rect = v->visualRect(row(r)), seen = rect & v->viewport()->rect();
    if (seen.isEmpty())
        return what + QStringLiteral(": out of sight");
    const QPalette::ColorGroup group = rowGroup(v);
    const QRgb ground =
        v->palette().color(group, selected ? QPalette::Highlight : QPalette::Base).rgb();
    const QImage shown = shot.copy(device(seen));
    if (const QRgb on = mostCommonColour(shown); on != ground)
        return what +
               QStringLiteral(": lies on %1, not on the %2 %3")
                   .arg(QColor(on).name(), selected ? "highlight" : "base", QColor(ground).name());
    QImage whole(device(rect).size(), QImage::Format_RGB32);
    whole.setDevicePixelRatio(dpr);
    whole.fill(ground);
    {
        QPainter p(&whole);
        p.setFont(v->font());
        p.setPen(v->palette().color(group, selected ? QPalette::HighlightedText : QPalette::Text));
        p.drawText(QRect(QPoint(0, 0), rect.size()),
                   Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, name);
    }
    const QImage meant = whole.copy(device(seen.translated(-rect.topLeft())));
    // The pixels that carry ink, and the columns they span.
    struct Ink {
        QSet<QPoint> at;
        int first = INT_MAX, last = -1;
    };
    auto inkOf = [ground](const QImage &image) {
        Ink ink;
        for (int y = 0; y < image.height(); ++y) {
            const auto *line = reinterpret_cast<const QRgb *>(image.constScanLine(y));
            for (int x = 0; x < image.width(); ++x)
                if ((line[x] | 0xff000000) != (ground | 0xff000000)) {
                    ink.at.insert({x, y});
                    ink.first = std::min(ink.first, x);
                    ink.last = std::max(ink.last, x);
                }
        }
        return ink;
    };
    const Ink shownInk = inkOf(shown), meantInk = inkOf(meant);
    // The ink in common at the shift that matches best.
    int best = 0, bestDx = 0;
    for (int dx = -2; dx <= 10; ++dx)
        for (int dy = -3; dy <= 3; ++dy) {
            int common = 0;
            for (const QPoint &p : meantInk.at)
                common += shownInk.at.contains(p + QPoint(dx, dy));
            if (common > best)
                std::tie(best, bestDx) = std::tuple{common, dx};
        }
    if (best * 10 >= std::max(shownInk.at.size(), meantInk.at.size()) * 9)
        return {}; // and so when neither has ink: an empty name, the edge of a row
    if (shownInk.at.isEmpty())
        return what + QStringLiteral(": nothing drawn");
    return what + QStringLiteral(": its ink spans columns %1 to %2 (%3 pixels), the name's %4 "
                                 "to %5 (%6 pixels); %7 pixels agree")
                      .arg(shownInk.first)
                      .arg(shownInk.last)
                      .arg(shownInk.at.size())
                      .arg(meantInk.first + bestDx)
                      .arg(meantInk.last + bestDx)
                      .arg(meantInk.at.size())
                      .arg(best);
}

// The names of the list box's list itself, not as its model gives them.
QStringList listNames() {
    const TSortedStrings *items = BoxForm->ListBox1->Items();
    QStringList names;
    for (int i = 0; i < items->Count(); ++i)
        names << QString::fromStdString(AnsiToUtf8(items->Strings(i)));
    return names;
}

// The rows in a picture of the viewport, from the first in sight to the last one in part,
// each against its name in the list and the selection, but for the row `skipped`: every
// fault, one a line.
QString rowsFaults(const QImage &shot, int skipped = -1) {
    QAbstractItemView *v = view();
    const QStringList names = listNames();
    const int selected = BoxForm->ListBox1->ItemIndex();
    const int top = v->verticalScrollBar()->value();
    const int height = v->visualRect(row(0)).height();
    const int inSight = (v->viewport()->height() + height - 1) / height;
    QStringList faults;
    for (int r = top; r < std::min<qsizetype>(top + inSight, names.size()); ++r)
        if (const QString f = r == skipped ? QString() : rowFault(shot, r, names[r], r == selected);
            !f.isEmpty())
            faults << f;
    return faults.join('\n');
}

// The palettes the rows are held against: the one the platform gave, the style's own, and
// the colours of qt6ct's dark "darker" scheme.
void paletteRows() {
    QTest::addColumn<QString>("palette");
    for (const char *p : {"desktop", "Fusion", "darker"})
        QTest::newRow(p) << QString(p);
}
QPalette paletteNamed(const QString &name, const QPalette &desktop) {
    if (name == "Fusion")
        return QApplication::style()->standardPalette();
    if (name == "darker") {
        QPalette p(Qt::white, QColor("#424245"), QColor("#979797"), QColor("#302f2e"),
                   QColor("#4a4947"), Qt::white, Qt::white, QColor("#3d3d3d"), QColor("#222020"));
        p.setColor(QPalette::Highlight, QColor("#12608a"));
        p.setColor(QPalette::HighlightedText, QColor("#f9f9f9"));
        return p;
    }
    return desktop;
}

// Types `text` into the view as the keyboard does, one character a key. The first key
// starts a new search and the others add to it, however long the machine takes between
// them: the search's time limit is set to nothing for the first key, which comes a clear
// millisecond after the last one, and to forever for the others.
void typeSearch(const QString &text) {
    const int interval = QGuiApplication::styleHints()->keyboardInputInterval();
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (i == 0) {
            QElapsedTimer pause;
            pause.start();
            while (pause.elapsed() < 2)
                QTest::qSleep(1);
        }
        QGuiApplication::styleHints()->setKeyboardInputInterval(i == 0 ? 0 : INT_MAX);
        const QString key = text.mid(i, 1);
        const int code = key.toUpper().at(0).unicode();
        QKeyEvent press(QEvent::KeyPress, code, Qt::NoModifier, key);
        QKeyEvent release(QEvent::KeyRelease, code, Qt::NoModifier, key);
        QApplication::sendEvent(view(), &press);
        QApplication::sendEvent(view(), &release);
    }
    QGuiApplication::styleHints()->setKeyboardInputInterval(interval);
}
} // namespace

class TestListBox : public QObject {
    Q_OBJECT
    QPalette desktop_; // the palette the platform gave

    // The palette reaches the windows shown already through the event loop; true once the
    // view has it.
    bool usePalette(const QString &name) {
        const QPalette p = paletteNamed(name, desktop_);
        QApplication::setPalette(p);
        QCoreApplication::processEvents();
        return view()->palette().color(QPalette::Base) == p.color(QPalette::Base) &&
               view()->palette().color(QPalette::Highlight) == p.color(QPalette::Highlight);
    }

  private slots:
    void initTestCase() {
        desktop_ = QApplication::palette();
        qInfo("the desktop's palette: base %s, highlight %s",
              qPrintable(desktop_.color(QPalette::Base).name()),
              qPrintable(desktop_.color(QPalette::Highlight).name()));
    }
    void init() {
        freshRun();
        Application->CreateForm(BoxForm);
        BoxForm->Show();
        QVERIFY(QTest::qWaitForWindowExposed(BoxForm->Widget(), 20000));
    }
    void cleanup() {
        QApplication::setPalette(desktop_);
        BoxForm->Hide();
        VERIFY_NO_WINDOW_LEFT_OPEN();
    }

    // The model's signals must match the list's changes exactly, or views go wrong.
    void viewFollowsEveryChangeOfTheList() {
        QAbstractItemModelTester tester(view()->model(),
                                        QAbstractItemModelTester::FailureReportingMode::QtTest);
        TSortedStrings *items = BoxForm->ListBox1->Items();
        items->Add("pivo");
        items->Add("Chleba");
        items->Add("čaj"_cp);
        items->Add("");
        QCOMPARE(shown(), QStringList({"", "čaj", "Chleba", "pivo"}));
        items->Delete(1);
        items->Delete(-1);
        items->Delete(9);
        QCOMPARE(shown(), QStringList({"", "Chleba", "pivo"}));
        items->SetText("b\r\na\r\nc");
        QCOMPARE(shown(), QStringList({"a", "b", "c"}));
        items->Clear();
        QCOMPARE(view()->model()->rowCount(), 0);
    }

    void undefinedBytesShowAPlaceholderAndStayInTheList() {
        const AnsiString raw = "a\x81z\x98";
        BoxForm->ListBox1->Items()->Add(raw);
        QCOMPARE(shown().first(), QString::fromUtf8("a\uFFFDz\uFFFD"));
        QCOMPARE(BoxForm->ListBox1->Items()->Strings(0), raw);
    }

    void rowsHaveTheItemHeight() {
        BoxForm->ListBox1->Items()->SetText("a\nb\nc");
        QCOMPARE(view()->visualRect(view()->model()->index(1, 0)).top(), 13);
        QCOMPARE(view()->visualRect(view()->model()->index(1, 0)).height(), 13);
    }

    // A list far longer than the view: the keys move the selection by rows and pages and
    // the view follows; the wheel scrolls; a click after scrolling picks the row under the
    // pointer; a name put in above the selected bottom row keeps that row in sight.
    void longListKeysWheelAndClicks() {
        TListBox *box = BoxForm->ListBox1;
        box->Items()->SetText(numbered(1000));
        QAbstractItemView *v = view();
        QScrollBar *bar = v->verticalScrollBar();
        const int full = v->viewport()->height() / 13;
        QVERIFY2(full >= 5, "the view shows too few rows for the test");
        QCOMPARE(bar->maximum(), 1000 - full);
        box->SetItemIndex(0);
        struct Step {
            Qt::Key key;
            int row;
        };
        const Step steps[] = {{Qt::Key_End, 999},       {Qt::Key_Home, 0}, {Qt::Key_PageDown, full},
                              {Qt::Key_Down, full + 1}, {Qt::Key_PageUp, 1}, {Qt::Key_Up, 0},
                              {Qt::Key_Up, 0}};
        for (const Step &s : steps) {
            QTest::keyClick(v, s.key);
            QCOMPARE(box->ItemIndex(), s.row);
            QVERIFY2(inSight(s.row), qPrintable(QString("row %1 out of sight").arg(s.row)));
        }
        QCOMPARE(BoxForm->clicks, 6); // the last Up changed nothing

        QWheelEvent wheel(QPointF(20, 20), v->viewport()->mapToGlobal(QPointF(20, 20)), {},
                          {0, -120}, Qt::NoButton, {}, Qt::NoScrollPhase, false);
        QApplication::sendEvent(v->viewport(), &wheel);
        const int top = bar->value();
        QVERIFY2(top > 0, "the wheel did not scroll");
        QTest::mouseClick(v->viewport(), Qt::LeftButton, {}, QPoint(20, 2 * 13 + 6));
        QCOMPARE(box->ItemIndex(), top + 2);
        QCOMPARE(box->Items()->Strings(top + 2), AnsiString(QString::asprintf("%04d", top + 2).toStdString()));
        QCOMPARE(BoxForm->clicks, 7);

        box->SetItemIndex(top + full - 1);
        QVERIFY(inSight(top + full - 1));
        box->Items()->Add("");
        QCOMPARE(box->ItemIndex(), top + full);
        QVERIFY(inSight(top + full));

        box->Items()->Clear();
        QCOMPARE(bar->maximum(), 0);
    }

    // After each change the window on screen shows the list as a freshly painted view
    // does, and what its names say it should: the rows that moved were painted again,
    // wherever the change fell; with the focus in the list, and on the button.
    void screenFollowsEveryChange_data() {
        QTest::addColumn<bool>("focusInList");
        QTest::newRow("focus in the list") << true;
        QTest::newRow("focus on the button") << false;
    }
    void screenFollowsEveryChange() {
        QFETCH(bool, focusInList);
        TListBox *box = BoxForm->ListBox1;
        box->Items()->SetText(numbered(100));
        QAbstractItemView *v = view();
        (focusInList ? v : BoxForm->Button1->Widget())->setFocus();
        QVERIFY(v->hasFocus() == focusInList);
        v->verticalScrollBar()->setValue(20);
        box->SetItemIndex(25);
        auto grab = [v](QWidget *w) {
            const QPoint at = w->mapTo(v->window(), QPoint(0, 0));
            return v->screen()
                ->grabWindow(v->window()->winId(), at.x(), at.y(), w->width(), w->height())
                .toImage()
                .convertToFormat(QImage::Format_RGB32);
        };
        auto onScreen = [v, grab] { return grab(v); };
        // The focus frame of the selected row is the style's to draw, and not held against the
        // name; the other rows are.
        auto rowsOnScreen = [v, grab, focusInList] {
            return rowsFaults(grab(v->viewport()), focusInList ? v->currentIndex().row() : -1);
        };
        auto fresh = [v] { return v->grab().toImage().convertToFormat(QImage::Format_RGB32); };
        const struct {
            const char *what;
            std::function<void()> edit;
        } changes[] = {
            {"insertion above the view", [box] { box->Items()->Add("0000"); }},
            {"insertion in sight", [box] { box->Items()->Add("0025"); }},
            {"insertion below the view", [box] { box->Items()->Add("0090"); }},
            {"deletion in sight", [box] { box->Items()->Delete(24); }},
            {"deletion above the view", [box] { box->Items()->Delete(3); }},
            {"deletion of the selected row", [box] { box->Items()->Delete(box->ItemIndex()); }},
        };
        // Once the screen is what a fresh paint gives, it has caught up with the change.
        QTRY_VERIFY2_WITH_TIMEOUT(onScreen() == fresh(), "the first picture", 20000);
        QString faults = rowsOnScreen();
        QVERIFY2(faults.isEmpty(), qPrintable("the first picture: " + faults));
        for (const auto &c : changes) {
            c.edit();
            QTRY_VERIFY2_WITH_TIMEOUT(onScreen() == fresh(), c.what, 20000);
            faults = rowsOnScreen();
            QVERIFY2(faults.isEmpty(), qPrintable(c.what + (": " + faults)));
        }
    }

    // Each row shows its whole name, to the eye and to a screen reader: one of the 60
    // characters the editor's entry takes among short ones, and the last row as every
    // other; in a short list and at the bottom of a long one.
    void rowsShowTheirWholeNames_data() { paletteRows(); }
    void rowsShowTheirWholeNames() {
        QFETCH(QString, palette);
        QVERIFY(usePalette(palette));
        TListBox *box = BoxForm->ListBox1;
        const QString longName =
            QStringLiteral("Svíčková na smetaně, houskové knedlíky, brusinky a šlehačkou");
        QCOMPARE(longName.size(), 60);
        const QStringList names = {"čaj", "Chleba", longName, "zelí", "žemlovka"};
        box->Items()->SetText(Utf8ToAnsi(names.join('\n').toStdString()));
        QCOMPARE(shown(), names);
        const int margins = 2 * (view()->style()->pixelMetric(QStyle::PM_FocusFrameHMargin) + 1);
        const int width = view()->fontMetrics().horizontalAdvance(longName) + margins;
        qInfo("the 60 characters take %d of the row's %d pixels", width,
              view()->visualRect(row(2)).width());
        QVERIFY2(width <= view()->visualRect(row(2)).width(),
                 "the row is too narrow for a name of 60 characters");
        const QString faults = rowsFaults(painted());
        QVERIFY2(faults.isEmpty(), qPrintable(faults));
        QAccessibleInterface *list = QAccessible::queryAccessibleInterface(view());
        QVERIFY(list);
        for (int r = 0; r < names.size(); ++r) {
            QAccessibleInterface *item = list->child(r);
            QVERIFY(item);
            QCOMPARE(item->text(QAccessible::Name), names[r]);
        }

        QStringList many;
        for (int i = 0; i < 99; ++i)
            many << QString::asprintf("%02d", i) + longName.left(i % 60);
        box->Items()->SetText(Utf8ToAnsi(many.join('\n').toStdString()));
        QCOMPARE(shown(), many);
        view()->scrollTo(row(98), QAbstractItemView::PositionAtBottom);
        QVERIFY(inSight(98));
        const QString bottom = rowsFaults(painted());
        QVERIFY2(bottom.isEmpty(), qPrintable(bottom));
        QCOMPARE(list->child(98)->text(QAccessible::Name), many[98]);
    }

    // The selected row stays marked when the focus moves on (Tab to "Vymazat", to delete
    // it) and when another window becomes the active one.
    void selectionStaysMarkedWithoutTheFocus_data() {
        QTest::addColumn<QString>("palette");
        QTest::addColumn<bool>("otherWindow");
        for (const char *p : {"desktop", "Fusion", "darker"}) {
            QTest::addRow("%s, focus on the button", p) << QString(p) << false;
            QTest::addRow("%s, another window active", p) << QString(p) << true;
        }
    }
    void selectionStaysMarkedWithoutTheFocus() {
        QFETCH(QString, palette);
        QFETCH(bool, otherWindow);
        QVERIFY(usePalette(palette));
        const QStringList names = {"chleba", "pivo", "rohlík"};
        BoxForm->ListBox1->Items()->SetText(Utf8ToAnsi(names.join('\n').toStdString()));
        QWidget *button = BoxForm->Button1->Widget();
        BoxForm->Widget()->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(BoxForm->Widget(), 20000));
        view()->setFocus();
        QTest::mouseClick(view()->viewport(), Qt::LeftButton, {}, rowCentre(1));
        QCOMPARE(BoxForm->ListBox1->ItemIndex(), 1);
        QTest::keyClick(view(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), button);
        QWidget other;
        if (otherWindow) {
            other.show();
            other.activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(&other, 20000));
            QVERIFY(!view()->isActiveWindow());
        }
        const QPalette::ColorGroup group = rowGroup(view());
        QVERIFY2(view()->palette().color(group, QPalette::Highlight) !=
                     view()->palette().color(group, QPalette::Base),
                 "the palette's highlight is its base");
        const QString faults = rowsFaults(painted());
        QVERIFY2(faults.isEmpty(), qPrintable(faults));
    }

    // A screen reader reads the list as list items with their names, their places and
    // states; the items it holds follow their names as rows come and go; a selection it
    // makes counts as the user's.
    void screenReaderReadsListItems() {
        TListBox *box = BoxForm->ListBox1;
        box->Items()->SetText("b\nc\nd");
        QAccessibleInterface *list = QAccessible::queryAccessibleInterface(view());
        QVERIFY(list);
        QCOMPARE(list->role(), QAccessible::List);
        auto names = [list] {
            QStringList n;
            for (int i = 0; i < list->childCount(); ++i) {
                QAccessibleInterface *item = list->child(i);
                if (!item || item->role() != QAccessible::ListItem || list->indexOfChild(item) != i ||
                    item->parent() != list)
                    return QStringList{QString("bad item %1").arg(i)};
                n << item->text(QAccessible::Name);
            }
            return n;
        };
        QCOMPARE(names(), QStringList({"b", "c", "d"}));
        // Each item where the list shows it, in the screen's coordinates as the list's own
        // (Qt's) rectangle: one row below the one before, within the list, and found again
        // at its centre.
        for (int i = 0; i < list->childCount(); ++i) {
            const QRect r = list->child(i)->rect();
            QVERIFY2(list->rect().contains(r), qPrintable(QString::number(i)));
            QCOMPARE(r.height(), 13);
            if (i > 0)
                QCOMPARE(r.top(), list->child(i - 1)->rect().bottom() + 1);
            QCOMPARE(list->childAt(r.center().x(), r.center().y()), list->child(i));
        }

        QAccessibleInterface *c = list->child(1);
        view()->setFocus();
        box->SetItemIndex(1);
        QVERIFY(c->state().selected && c->state().selectable);
        QCOMPARE(c->state().focused, view()->hasFocus());
        QVERIFY(!list->child(0)->state().selected);

        box->Items()->Add("a");
        QCOMPARE(list->indexOfChild(c), 2);
        QCOMPARE(c->text(QAccessible::Name), QString("c"));
        QCOMPARE(names(), QStringList({"a", "b", "c", "d"}));
        box->Items()->Delete(0);
        QCOMPARE(names(), QStringList({"b", "c", "d"}));

        QAccessibleTableInterface *table = list->tableInterface();
        QVERIFY(table);
        QVERIFY(table->selectRow(2));
        QCOMPARE(box->ItemIndex(), 2);
        QCOMPARE(table->selectedRows(), QList<int>{2});
        QCOMPARE(BoxForm->clicks, 1);

        // Rows scrolled out of the view are not on screen.
        box->Items()->SetText(numbered(100));
        QVERIFY(!list->child(0)->state().invisible);
        QVERIFY(list->child(99)->state().invisible);
    }

    // Typing in the list moves to the next name that starts with what was typed, from the
    // row after the current one round to the top: letters with and without their accents
    // differ, case does not, "ch" is two letters, and the same letter again goes on to the
    // next name with it. Nothing found leaves the selection where it was.
    void typingFindsTheNextNameWithThePrefix() {
        TListBox *box = BoxForm->ListBox1;
        box->Items()->SetText("avokádo\nAnčovičky\nánýzové rohlíčky\nÁbelův koláč\ncukr\n"
                              "Cibule\nčaj\nČočka\nchleba\nChřest\nhrách\nhouby\nzelí\n"_cp +
                              AnsiString("a\x81z"));
        const struct {
            const char *typed, *selected;
        } steps[] = {
            {"a", "Ančovičky"},
            {"a", "avokádo"},
            {"a", "a\uFFFDz"}, // a byte the code page lacks shows as U+FFFD
            {"a", "Ančovičky"}, // round to the top
            {"A", "avokádo"},
            {"Á", "Ábelův koláč"}, // not "a"
            {"á", "ánýzové rohlíčky"},
            {"c", "Cibule"},
            {"ch", "chleba"}, // "c" goes on to "cukr", "ch" from there
            {"CH", "Chřest"},
            {"č", "čaj"},
            {"Č", "Čočka"},
            {"cu", "cukr"}, // "c" to "chleba", "cu" round to the top
            {"x", "cukr"}, // nothing found
            {"chř", "Chřest"},
            {"cc", "Cibule"}, // "cc", from the row after "Cibule", is nowhere
            {"avokádo", "avokádo"},
            {"avokádoo", "avokádo"},
            {"a\uFFFD", "a\uFFFDz"},
            {"žel", "a\uFFFDz"}, // not "z"
            {"ZEL", "zelí"},
        };
        for (const auto &s : steps) {
            typeSearch(QString::fromUtf8(s.typed));
            QVERIFY2(box->ItemIndex() >= 0, s.typed);
            QCOMPARE(row(box->ItemIndex()).data().toString(), QString::fromUtf8(s.selected));
        }
        // It finds names put in and misses names taken out since the last search.
        box->Items()->Add("cizrna");
        typeSearch("ciz");
        QCOMPARE(row(box->ItemIndex()).data().toString(), QString("cizrna"));
        box->Items()->Delete(box->ItemIndex() + 3);
        QCOMPARE(shown().mid(8, 2), QStringList({"čaj", "houby"}));
        typeSearch("h");
        QCOMPARE(row(box->ItemIndex()).data().toString(), QString("houby"));

        // Every byte as a name against every character it could be typed as, alone and
        // after a letter: the model finds what Qt's own search of the names' texts finds.
        AnsiString all;
        for (int b = 1; b < 256; ++b)
            if (b != '\r' && b != '\n')
                all += AnsiString(1, char(b)) + "\n" + AnsiString{'k', char(b)} + "\n";
        box->Items()->SetText(all);
        QAbstractItemModel *m = view()->model();
        std::set<char16_t> typed = {0x017F, 0x212A, 0x03BC, 0x1E9E, 0xFFFD, 0xD83D, 0x0000};
        for (int i = 0; i < m->rowCount(); ++i)
            for (QChar c : m->index(i, 0).data().toString())
                typed.insert({c.unicode(), c.toUpper().unicode(), c.toLower().unicode(),
                              c.toCaseFolded().unicode()});
        for (const char16_t c : typed)
            for (const QString &prefix : {QString(QChar(c)), QString("K") + QChar(c)})
                for (const int from : {0, m->rowCount() / 2})
                    for (const Qt::MatchFlags flags :
                         {Qt::MatchStartsWith | Qt::MatchWrap,
                          Qt::MatchStartsWith | Qt::MatchCaseSensitive}) {
                        const QModelIndex start = m->index(from, 0);
                        const QModelIndexList fast =
                            m->match(start, Qt::DisplayRole, prefix, 1, flags);
                        const QModelIndexList qt =
                            m->QAbstractItemModel::match(start, Qt::DisplayRole, prefix, 1, flags);
                        if (fast != qt)
                            QFAIL(
                                qPrintable(QString("\"%1\" (U+%2) from row %3: row %4, Qt finds %5")
                                               .arg(prefix)
                                               .arg(uint(c), 4, 16, QChar('0'))
                                               .arg(from)
                                               .arg(fast.value(0).row())
                                               .arg(qt.value(0).row())));
                    }
    }

    // OnClick comes from the mouse and the keyboard only; a removed or cleared selection
    // leaves no position behind.
    void selection() {
        TListBox *box = BoxForm->ListBox1;
        box->Items()->SetText("a\nb\nc\nd");
        QCOMPARE(box->ItemIndex(), -1);

        box->SetItemIndex(2);
        QCOMPARE(box->ItemIndex(), 2);
        QCOMPARE(BoxForm->clicks, 0);

        QTest::mouseClick(view()->viewport(), Qt::LeftButton, {}, rowCentre(1));
        QCOMPARE(box->ItemIndex(), 1);
        QCOMPARE(BoxForm->clicks, 1);

        QTest::keyClick(view(), Qt::Key_Down);
        QCOMPARE(box->ItemIndex(), 2);
        QCOMPARE(BoxForm->clicks, 2);

        // A name inserted before the selection moves it along with its name.
        box->Items()->Add("0");
        QCOMPARE(box->ItemIndex(), 3);
        QCOMPARE(box->Items()->Strings(3), AnsiString("c"));

        box->Items()->Delete(3);
        QCOMPARE(box->ItemIndex(), -1);
        box->SetItemIndex(0);
        box->Items()->Clear();
        QCOMPARE(box->ItemIndex(), -1);
        QCOMPARE(BoxForm->clicks, 2);
    }

    // A window not shown yet has no list view: the list box answers from its own model and
    // selection, which follow the list's changes, and the view made later shows that state.
    void stateWaitsForTheView() {
        TBoxForm *hidden = nullptr;
        Application->CreateForm(hidden);
        TListBox *box = hidden->ListBox1;
        QVERIFY(box->WidgetWaits());
        box->Items()->SetText("a\nb\nc\nd");
        box->SetItemIndex(2);
        box->Items()->Add("0");
        QCOMPARE(box->ItemIndex(), 3);
        box->Items()->Delete(3);
        QCOMPARE(box->ItemIndex(), -1);
        box->SetItemIndex(9);
        QCOMPARE(box->ItemIndex(), -1);
        box->SetItemIndex(1);
        box->SetItemHeight(20);
        QVERIFY(box->WidgetWaits());

        auto *v = qobject_cast<QAbstractItemView *>(box->Widget());
        QVERIFY(v);
        QCOMPARE(v->objectName(), QString("ListBox1"));
        QCOMPARE(v->model()->rowCount(), 4);
        const QModelIndex second = v->model()->index(1, 0);
        QCOMPARE(second.data().toString(), QString("a"));
        QCOMPARE(v->selectionModel()->selectedIndexes(), QModelIndexList{second});
        QCOMPARE(v->itemDelegate()->sizeHint(QStyleOptionViewItem(), second).height(), 20);
        QCOMPARE(box->ItemIndex(), 1);
        QCOMPARE(hidden->clicks, 0);
    }
};

POKRMAK_TEST_MAIN(TestListBox)

#include "test_listbox.moc"
