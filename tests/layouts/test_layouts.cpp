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
#include "forms/forms.h"
#include "layout_dump.h"
#include "sheet/listek.h"
#include "wizard/pruvodce.h"

#include <QDir>
#include <QTest>

#include <functional>

namespace {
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
};

POKRMAK_TEST_MAIN(TestLayouts)
#include "test_layouts.moc"
