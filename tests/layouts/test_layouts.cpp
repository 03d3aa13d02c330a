// SPDX-License-Identifier: GPL-3.0-or-later
// Every window as it stands once created, compared with its reference file beside this
// test: places, sizes, texts, fonts, colours, states and the order of the Tab key. The
// reference files are made by make_refs.py from the layouts as designed, not from the
// program, so a figure that moves shows as a diff.

#include "app/about.h"
#include "app/hlf.h"
#include "dishes/confirmation.h"
#include "dishes/jidla.h"
#include "fixtures.h"
#include "forms/edit.h"
#include "forms/forms.h"
#include "forms/listbox.h"
#include "forms/pagecontrol.h"
#include "forms/widgets.h"
#include "layout_dump.h"
#include "sheet/listek.h"
#include "wizard/pruvodce.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>

#include <functional>

namespace {
// A window that holds every kind of control whose widget waits for its window, with every
// property the layout dump shows set on it; the controls are added by hand, so the same
// ones can be made before the window is shown (stand-ins first) and after (at once).
class TDeferred : public TForm {
  public:
    static const FormLayout<TDeferred> Layout;
};
TDeferred *Deferred = nullptr;
const FormLayout<TDeferred> TDeferred::Layout = {
    .Name = "Deferred",
    .Caption = "Odložené"_cp,
    .ClientWidth = 400,
    .ClientHeight = 300,
    .BorderStyle = TBorderStyle::Single,
    .Controls = {},
};

// Sets what every control can have: place, font, hint, accessible name, state, tab order.
void setAll(TControl &c, TRect place, int tab, bool enabled, bool visible) {
    c.SetBounds(place);
    c.SetFont({"Times New Roman", 14});
    c.SetHint("Nápověda"_cp);
    c.SetAccessibleName("Jméno"_cp);
    c.SetTabOrder(tab);
    c.SetEnabled(enabled);
    c.SetVisible(visible);
}

void addControls(TWinControl &form) {
    auto *label = form.Insert<TLabel>("Label1");
    label->SetBounds({8, 8, 0, 0});
    label->SetCaption("&Text"_cp);
    auto *edit = form.Insert<TEdit>("Edit1");
    setAll(*edit, {8, 24, 120, 21}, 2, true, true);
    edit->SetMaxLength(20);
    label->SetFocusControl(edit);
    setAll(*form.Insert<TEdit>("Edit2"), {8, 50, 120, 21}, 1, false, true);
    setAll(*form.Insert<TEdit>("Edit3"), {8, 76, 120, 21}, 3, true, false);
    auto *list = form.Insert<TListBox>("ListBox1");
    setAll(*list, {140, 8, 100, 90}, 0, true, true);
    list->SetItemHeight(13);
    list->Items()->Add("Guláš"_cp);
    list->Items()->Add("Řízek"_cp);
    list->SetItemIndex(1);
    setAll(*form.Insert<TListBox>("ListBox2"), {250, 8, 100, 90}, 4, false, true);
    auto *pages = form.Insert<TPageControl>("PageControl1");
    setAll(*pages, {8, 110, 380, 180}, 5, true, true);
    for (const char *name : {"TabSheet1", "TabSheet2", "TabSheet3"}) {
        auto *sheet = pages->Insert<TTabSheet>(name);
        sheet->SetCaption(name);
        auto *inner = sheet->Insert<TEdit>(std::string(name) + "Edit");
        inner->SetBounds({8, 8, 100, 21});
        inner->SetTabOrder(0);
        sheet->ApplyTabOrder();
    }
    pages->Pages(2)->SetTabVisible(false);
    pages->SetActivePageIndex(1);
    form.ApplyTabOrder();
}

void showAsHeld(TWinControl &parent) {
    for (const auto &c : parent.Controls()) {
        if (c->Visible())
            c->SetVisible(true);
        if (auto *inner = dynamic_cast<TWinControl *>(c.get()))
            showAsHeld(*inner);
    }
}

// The window's dump and what the dump does not show (accessible names, a label's focus
// control), with the controls made before the window is shown or after.
QString shown(bool controlsFirst) {
    freshRun();
    Application->CreateForm(Deferred);
    if (!controlsFirst)
        Deferred->Show();
    addControls(*Deferred);
    if (!controlsFirst) {
        // Qt leaves a widget made inside a window already showing hidden: show each
        // control as the framework holds it.
        showAsHeld(*Deferred);
    } else {
        // They wait as stand-ins.
        auto *edit = static_cast<TEdit *>(Deferred->Controls()[1].get());
        if (!edit->WidgetWaits())
            return QStringLiteral("the entry made its line edit before its window was shown");
        Deferred->Show();
    }
    QStringList names; // in no order: the widgets' order among siblings is the dump's
    for (QWidget *w : Deferred->Widget()->findChildren<QWidget *>())
        if (!w->objectName().isEmpty() && !w->objectName().startsWith(QLatin1String("qt_")) &&
            !w->objectName().startsWith(QLatin1String("forms.")))
            names << QStringLiteral("%1 named '%2'").arg(w->objectName(), w->accessibleName());
    names.sort();
    QString more = names.join('\n') + '\n';
    auto *label = Deferred->Widget()->findChild<QLabel *>(QStringLiteral("Label1"));
    more += QStringLiteral("Label1 goes to %1\n")
                .arg(label && label->buddy() ? label->buddy()->objectName() : QStringLiteral("-"));
    const QString dump = DumpLayout(*Deferred) + more;
    Deferred->Hide();
    return dump;
}

template <class F> std::function<TForm *()> create(F *&reference) {
    return [&reference]() -> TForm * {
        Application->CreateForm(reference);
        return reference;
    };
}
} // namespace

class TestLayouts : public QObject {
    Q_OBJECT
  private slots:
    void init() {
        freshRun();
        // The editor loads the lists as it is created: empty ones, so that it warns of none.
        QVERIFY(writeLists({}, {}, {}));
    }
    void cleanup() { VERIFY_NO_WINDOW_LEFT_OPEN(); }

    void window_data() {
        QTest::addColumn<std::function<TForm *()>>("make");
        QTest::newRow("hl_form") << create(HL_form);
        QTest::newRow("about") << create(about);
        QTest::newRow("jidla") << create(Jidla);
        QTest::newRow("potm") << create(potM);
        QTest::newRow("potb") << create(potB);
        QTest::newRow("pots") << create(potS);
        QTest::newRow("pruvodce") << create(Pruvodce);
        QTest::newRow("listek") << create(Listek);
    }
    void window() {
        QFETCH(std::function<TForm *()>, make);
        const TForm *form = make();
        QVERIFY(form);
        const QString ref = QDir(QStringLiteral(LAYOUTS_DIR))
                                .filePath(QTest::currentDataTag() + QStringLiteral(".ref"));
        const QString diff = DiffFromReference(ref, DumpLayout(*form));
        if (!diff.isEmpty())
            QFAIL(qPrintable(QStringLiteral("the window differs from its reference:\n") + diff));
    }

    // The pictures built into the program are the ones drawn, pixel for pixel, as Qt's own
    // reader takes them from the files.
    void picturesAsDrawn_data() {
        QTest::addColumn<QString>("name");
        for (const char *name : {"icon", "food", "info"})
            QTest::newRow(name) << QString::fromLatin1(name);
        // The icon's sizes for the icon theme, which the windows carry beside it.
        for (const QString &file : QDir(QStringLiteral(":/pictures")).entryList({"icon-*.png"}))
            QTest::newRow(qPrintable(file)) << QFileInfo(file).completeBaseName();
    }
    void picturesAsDrawn() {
        QFETCH(QString, name);
        // Compared premultiplied, as a pixmap holds them: the theme's sizes are partly
        // transparent, and taking the alpha back out again rounds.
        const QImage drawn = QImage(QStringLiteral(":/pictures/%1.png").arg(name))
                                 .convertToFormat(QImage::Format_ARGB32_Premultiplied);
        QVERIFY(!drawn.isNull());
        QCOMPARE(forms::picture(name.toLatin1().constData())
                     .toImage()
                     .convertToFormat(QImage::Format_ARGB32_Premultiplied),
                 drawn);
    }

    // A control whose widget waits for its window hands everything over to it: the window
    // with its controls made before it is shown looks as with them made at once.
    void deferredControlsLookAsMadeAtOnce() {
        QTemporaryDir dir;
        const QString atOnce = dir.filePath(QStringLiteral("made at once"));
        QFile f(atOnce);
        QVERIFY(f.open(QIODevice::WriteOnly) && f.write(shown(false).toUtf8()) > 0 && f.flush());
        f.close();
        const QString diff = DiffFromReference(atOnce, shown(true));
        if (!diff.isEmpty())
            QFAIL(qPrintable(QStringLiteral("made later, the controls differ:\n") + diff));
    }
};

POKRMAK_TEST_MAIN(TestLayouts)
#include "test_layouts.moc"
