// SPDX-License-Identifier: GPL-3.0-or-later
// The day boxes of the wizard's kind page as the screen shows them: each caption sits on
// the frame's top line, and the kind buttons stay where the layout puts them.

#include "fixtures.h"
#include "forms/forms.h"
#include "forms/groupbox.h"
#include "forms/pagecontrol.h"
#include "forms/radiobutton.h"
#include "sheet/listek.h"
#include "wizard/pruvodce.h"

#include <QGroupBox>
#include <QImage>
#include <QTest>

class TestDayBoxes : public QObject {
    Q_OBJECT
  private slots:
    void init() {
        freshRun();
        Application->CreateForm(Pruvodce);
        Application->CreateForm(Listek);
        Pruvodce->PageControl1->SetActivePageIndex(2);
    }
    void cleanup() { VERIFY_NO_WINDOW_LEFT_OPEN(); }

    void captionOnTheFrame_data() {
        QTest::addColumn<int>("day");
        const char *days[] = {"Po", "Ut", "St", "Ct", "Pa", "So", "Ne"};
        for (int d = 0; d < 7; ++d)
            QTest::newRow(days[d]) << d;
    }
    void captionOnTheFrame() {
        QFETCH(int, day);
        TGroupBox *boxes[] = {Pruvodce->Po, Pruvodce->Ut, Pruvodce->St, Pruvodce->Ct,
                              Pruvodce->Pa, Pruvodce->So, Pruvodce->Ne};
        auto *box = qobject_cast<QGroupBox *>(boxes[day]->Widget());
        QVERIFY(box);
        QCOMPARE(box->geometry(), QRect(72 + 48 * day, 48, 33, 145));
        for (int kind = 0; kind < 3; ++kind) {
            VERIFY_KIND_BUTTON(day, kind);
            QCOMPARE(Pruvodce->KindButtons[day][kind]->Widget()->geometry(),
                     QRect(8, 40 + 40 * kind, 17, 17));
        }

        QWidget *w = Pruvodce->Widget();
        w->show();
        const QImage shot = box->grab().toImage().convertToFormat(QImage::Format_RGB32);
        w->hide();
        // The frame's top: the first row where its right edge shows on the ground.
        const QRgb ground = shot.pixel(shot.width() - 1, 0);
        int frameTop = -1;
        for (int y = 0; y < shot.height() && frameTop < 0; ++y)
            if (shot.pixel(shot.width() - 2, y) != ground)
                frameTop = y;
        QVERIFY(frameTop >= 0);
        // The caption's ink: the rows above the buttons with pixels darker than the frame.
        const int frameGray = qGray(shot.pixel(shot.width() - 2, frameTop));
        int inkTop = -1, inkBottom = -1;
        for (int y = 0; y < 30; ++y)
            for (int x = 0; x < shot.width(); ++x)
                if (qGray(shot.pixel(x, y)) < frameGray - 32) {
                    if (inkTop < 0)
                        inkTop = y;
                    inkBottom = y;
                }
        qInfo("caption rows %d to %d, frame from row %d", inkTop, inkBottom, frameTop);
        QVERIFY2(inkTop >= 0, "no caption drawn");
        QVERIFY2(inkTop < frameTop && frameTop < inkBottom,
                 qPrintable(QStringLiteral("caption in rows %1 to %2, frame from row %3")
                                .arg(inkTop)
                                .arg(inkBottom)
                                .arg(frameTop)));
    }
};

POKRMAK_TEST_MAIN(TestDayBoxes)
#include "test_day_boxes.moc"
