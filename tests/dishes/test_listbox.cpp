// SPDX-License-Identifier: GPL-3.0-or-later
// The sorted list box: its view shows the list itself, follows every change of it, and
// tells the user's selections from the program's.

#include "fixtures.h"
#include "forms/forms.h"
#include "forms/listbox.h"

#include <QAbstractItemModelTester>
#include <QListView>
#include <QTest>

namespace {
class TBoxForm : public TForm {
  public:
    TListBox *ListBox1 = nullptr;
    int clicks = 0;
    void ListBox1Click(TObject *) { ++clicks; }
    static const FormLayout<TBoxForm> Layout;
};
TBoxForm *BoxForm = nullptr;

const FormLayout<TBoxForm> TBoxForm::Layout = {
    .Name = "BoxForm",
    .Caption = "Box",
    .ClientWidth = 200,
    .ClientHeight = 200,
    .Controls = {control(FIELD(ListBox1), {10, 10, 180, 180})
                     .tab(0)
                     .set(&TListBox::SetItemHeight, 13)
                     .on(&TListBox::OnClick, &TBoxForm::ListBox1Click)}};

QListView *view() {
    return static_cast<QListView *>(BoxForm->ListBox1->Widget());
}

QStringList shown() {
    QStringList rows;
    auto *m = view()->model();
    for (int i = 0; i < m->rowCount(); ++i)
        rows << m->index(i, 0).data().toString();
    return rows;
}

// The centre of a row, in the view's viewport.
QPoint rowCentre(int row) {
    return view()->visualRect(view()->model()->index(row, 0)).center();
}
} // namespace

class TestListBox : public QObject {
    Q_OBJECT
  private slots:
    void init() {
        freshRun();
        Application->CreateForm(BoxForm);
        BoxForm->Show();
        QVERIFY(QTest::qWaitForWindowExposed(BoxForm->Widget(), 20000));
    }
    void cleanup() {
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
        QVERIFY(!box->CurrentWidget()->inherits("QListView"));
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
        QVERIFY(!box->CurrentWidget()->inherits("QListView"));

        auto *v = qobject_cast<QListView *>(box->Widget());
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
