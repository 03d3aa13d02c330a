// SPDX-License-Identifier: GPL-3.0-or-later
// The windows on a dark desktop: every text stands out from what it lies on, whatever the
// palette, and the printed page is dark text on white paper, the same page as on a light
// desktop.

#include "app/about.h"
#include "app/hlf.h"
#include "dishes/confirmation.h"
#include "dishes/jidla.h"
#include "fixtures.h"
#include "forms/edit.h"
#include "forms/forms.h"
#include "forms/pagecontrol.h"
#include "forms/printing.h"
#include "pdf_reader.h"
#include "scripted_user.h"
#include "sheet/listek.h"
#include "wizard/pruvodce.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QFile>
#include <QGroupBox>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSet>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>
#include <functional>

namespace {
using namespace win;

// qt6ct's "darker" scheme (/usr/share/qt6ct/colors/darker.conf), role by role in
// QPalette's order; disabled texts grey.
QPalette darker() {
    const char *const active[] = {"#ffffff", "#424245", "#979797",  "#5e5c5b", "#302f2e", "#4a4947",
                                  "#ffffff", "#ffffff", "#ffffff",  "#3d3d3d", "#222020", "#e7e4e0",
                                  "#12608a", "#f9f9f9", "#0986d3",  "#a70b06", "#5c5b5a", "#ffffff",
                                  "#3f3f36", "#ffffff", "#80ffffff"};
    QPalette p;
    for (int role = 0; role < int(std::size(active)); ++role)
        p.setColor(QPalette::ColorRole(role), QColor(active[role]));
    for (QPalette::ColorRole role :
         {QPalette::WindowText, QPalette::Text, QPalette::ButtonText, QPalette::HighlightedText})
        p.setColor(QPalette::Disabled, role, QColor("#808080"));
    return p;
}

// Light grey faces, black text on white entries: the classic light colours.
QPalette classic() {
    const QColor face("#efefef");
    return QPalette(Qt::black, face, Qt::white, QColor("#a0a0a0"), QColor("#b8b8b8"), Qt::black,
                    Qt::white, Qt::white, face);
}

double luminance(QRgb c) {
    auto channel = [](int v) {
        const double s = v / 255.0;
        return s <= 0.03928 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(qRed(c)) + 0.7152 * channel(qGreen(c)) + 0.0722 * channel(qBlue(c));
}

// The contrast ratio of two colours, 1 to 21, as the web's accessibility guidelines count it.
double contrast(QRgb a, QRgb b) {
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// How a text area reads: its background is its most common colour, its ink the colour that
// stands out most from that.
struct Reading {
    QRgb background = 0, ink = 0;
    double ratio = 1;
    QString describe() const {
        return QStringLiteral("%1 on %2, %3:1")
            .arg(QColor(ink).name(), QColor(background).name())
            .arg(ratio, 0, 'f', 2);
    }
};

Reading read(const QImage &image, const QRect &area) {
    QHash<QRgb, int> count;
    const QRect r = area & image.rect();
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            ++count[image.pixel(x, y) | 0xff000000];
    Reading reading;
    int most = 0;
    for (auto it = count.cbegin(); it != count.cend(); ++it)
        if (it.value() > most) {
            most = it.value();
            reading.background = it.key();
        }
    reading.ink = reading.background;
    for (auto it = count.cbegin(); it != count.cend(); ++it)
        if (const double c = contrast(it.key(), reading.background); c > reading.ratio) {
            reading.ratio = c;
            reading.ink = it.key();
        }
    return reading;
}

// Every place of the window that shows text, by the control's name: labels, captions of
// buttons, group boxes and tabs, entries and the rows of list boxes. Disabled controls
// are left out, as the guidelines leave them.
QList<QPair<QString, QRect>> textAreas(QWidget *window) {
    QList<QPair<QString, QRect>> areas;
    auto add = [&](QWidget *w, const QString &what, QRect local) {
        areas.append(
            {w->objectName() + what, QRect(w->mapTo(window, local.topLeft()), local.size())});
    };
    for (QWidget *w : window->findChildren<QWidget *>()) {
        if (!w->isVisibleTo(window) || !w->isEnabled())
            continue;
        if (auto *label = qobject_cast<QLabel *>(w); label && !label->text().isEmpty())
            add(w, {}, w->rect());
        else if (auto *button = qobject_cast<QPushButton *>(w); button && !button->text().isEmpty())
            add(w, {}, w->rect().adjusted(6, 5, -6, -5));
        else if (qobject_cast<QGroupBox *>(w))
            add(w, QStringLiteral(" caption"), QRect(0, 0, w->width(), w->fontMetrics().height()));
        else if (auto *tabs = qobject_cast<QTabBar *>(w))
            for (int i = 0; i < tabs->count(); ++i)
                add(w, QStringLiteral(" tab %1").arg(i), tabs->tabRect(i).adjusted(4, 4, -4, -4));
        else if (auto *entry = qobject_cast<QLineEdit *>(w); entry && !entry->text().isEmpty())
            add(w, {}, w->rect().adjusted(3, 3, -3, -3));
        else if (auto *view = qobject_cast<QAbstractItemView *>(w))
            for (int row = 0; row < view->model()->rowCount() && row < 3; ++row) {
                const QRect item = view->visualRect(view->model()->index(row, 0));
                add(view->viewport(), QStringLiteral(" row %1").arg(row), item);
            }
    }
    return areas;
}

// What each of the three lists holds.
const QByteArray Names = "Gul\xe1\x9a\r\nSv\xed\xe8kov\xe1\r\n\xd8\xedzek\r\n";

void fillSheet() {
    Listek->SetValidFrom("1. 3. 2027"_cp);
    Listek->SetValidTo("7. 3. 2027"_cp);
    const char *dishes[] = {"Svíčková", "Guláš", "Řízek", "Buchtičky", "Čočka", "Kuře", "Žemlovka"};
    for (int d = 0; d < 7; ++d)
        Listek->SetDish(d, Utf8ToAnsi(dishes[d]));
}

// Each window of the program, made as its command makes it and filled with text.
using Opener = std::function<TForm *()>;
TForm *wizardOn(int page) {
    Application->CreateForm(Pruvodce);
    Application->CreateForm(Listek);
    Pruvodce->PageControl1->SetActivePageIndex(page);
    Pruvodce->Edit1->SetText("1. 3. 2027"_cp);
    Pruvodce->Edit2->SetText("7. 3. 2027"_cp);
    return Pruvodce;
}
const QList<QPair<const char *, Opener>> &windows() {
    static const QList<QPair<const char *, Opener>> list = {
        {"main", [] { return (Application->CreateForm(HL_form), HL_form); }},
        {"info", [] { return (Application->CreateForm(about), about); }},
        {"editor", [] { return (Application->CreateForm(Jidla), Jidla); }},
        {"confirmation", [] { return (Application->CreateForm(potM), potM); }},
        {"wizard 0", [] { return wizardOn(0); }},
        {"wizard 1", [] { return wizardOn(1); }},
        {"wizard 2", [] { return wizardOn(2); }},
        {"wizard 3", [] { return wizardOn(3); }},
        {"sheet",
         [] {
             Application->CreateForm(Listek);
             fillSheet();
             return Listek;
         }},
    };
    return list;
}

// A printed page read back: its words and its picture.
struct Page {
    QList<PdfWord> words;
    QImage image;
};
constexpr int Dpi = 144;
} // namespace

class TestPalette : public QObject {
    Q_OBJECT
    QTemporaryDir paper; // where the printed pages go
    QPalette desktop;    // the palette the platform gave

    void usePalette(const QString &name) {
        if (name == "classic")
            QApplication::setPalette(classic());
        else if (name == "darker")
            QApplication::setPalette(darker());
        else
            QApplication::setPalette(desktop);
    }

    // The sheet printed with the palette on the screen, through a confirmed dialog, into a
    // PDF file: what the page holds is the program's, not the print server's.
    Page print(const QString &palette) {
        usePalette(palette);
        freshSheet();
        fillSheet();
        const QString pdf = paper.filePath(palette + ".pdf");
        Printer()->SetOutputFile(Utf8ToAnsi(pdf.toStdString()));
        Application->PrintDialogRunner = [](TPrinter &) { return true; };
        ScriptedUser user;
        user.on(Sheet).click("Button1");
        user.on(Sheet).click("Button2");
        Listek->ShowModal();
        Page page;
        if (!user.finished()) {
            qWarning("%s", qPrintable(user.failure()));
            return page;
        }
        QString why;
        page.words = pdfWords(pdf, &why);
        page.image = renderPage(pdf, 1, Dpi, &why).convertToFormat(QImage::Format_RGB32);
        if (!why.isEmpty())
            qWarning("%s", qPrintable(why));
        return page;
    }

  private slots:
    void initTestCase() {
        desktop = QApplication::palette();
        // Run with a dark platform theme (test_palette_qt6ct, test_palette_gtk), the
        // desktop's palette is dark.
        if (qEnvironmentVariableIsSet("TEST_DESKTOP_IS_DARK"))
            QVERIFY2(luminance(desktop.color(QPalette::Window).rgb()) <
                         luminance(desktop.color(QPalette::WindowText).rgb()),
                     qPrintable(desktop.color(QPalette::Window).name()));
        QVERIFY(writeLists(Names, Names, Names));
        QVERIFY(paper.isValid());
    }
    void cleanupTestCase() { QApplication::setPalette(desktop); }

    void init() { freshRun(); }
    void cleanup() { VERIFY_NO_WINDOW_LEFT_OPEN(); }

    // Labels, captions, entries and list rows contrast at least 4.5:1 with what they lie
    // on, on the fixed white and sky blue as on the system's colours.
    void textsStandOut_data() {
        QTest::addColumn<QString>("palette");
        QTest::addColumn<int>("window");
        QStringList palettes = {"classic", "darker"};
        if (qEnvironmentVariableIsSet("TEST_DESKTOP_IS_DARK"))
            palettes << "desktop";
        for (const QString &palette : palettes)
            for (int i = 0; i < windows().size(); ++i)
                QTest::addRow("%s, %s", qPrintable(palette), windows()[i].first) << palette << i;
    }
    void textsStandOut() {
        QFETCH(QString, palette);
        QFETCH(int, window);
        usePalette(palette);
        TForm *form = windows()[window].second();
        QWidget *w = form->Widget();
        w->show();
        const QImage shot = w->grab().toImage().convertToFormat(QImage::Format_RGB32);
        w->hide();
        const auto areas = textAreas(w);
        QVERIFY(!areas.isEmpty());
        QStringList faint;
        QString lowest;
        double lowestRatio = 22;
        for (const auto &[name, area] : areas) {
            const Reading r = read(shot, area);
            if (r.ratio < 4.5)
                faint << name + ": " + r.describe();
            if (r.ratio < lowestRatio) {
                lowestRatio = r.ratio;
                lowest = name + ": " + r.describe();
            }
        }
        qInfo("least contrast of %lld texts: %s", qlonglong(areas.size()), qPrintable(lowest));
        QVERIFY2(faint.isEmpty(), qPrintable(faint.join("; ")));
    }

    // Printed from a dark desktop, the page is the page printed from a light one: the same
    // words in the same places, the same picture, dark ink on white paper.
    void printedPageIgnoresThePalette() {
        const Page light = print("classic");
        const Page dark = print("darker");
        QVERIFY(!light.image.isNull() && !dark.image.isNull());
        QVERIFY(!light.words.isEmpty());
        QCOMPARE(dark.words.size(), light.words.size());
        for (int i = 0; i < light.words.size(); ++i) {
            QCOMPARE(dark.words[i].text, light.words[i].text);
            QCOMPARE(dark.words[i].box, light.words[i].box);
        }
        QVERIFY(dark.image == light.image);
        // Paper white; each word's darkest ink stands out from it.
        QCOMPARE(read(dark.image, dark.image.rect()).background, qRgb(255, 255, 255));
        QStringList faint;
        QSet<QString> inks;
        for (const PdfWord &word : dark.words) {
            const QRectF box = word.box;
            const QRect px(int(box.left() * Dpi / 72), int(box.top() * Dpi / 72),
                           int(std::ceil(box.width() * Dpi / 72)),
                           int(std::ceil(box.height() * Dpi / 72)));
            const Reading r = read(dark.image, px);
            inks.insert(QColor(r.ink).name());
            if (contrast(r.ink, qRgb(255, 255, 255)) < 4.5 || r.background != qRgb(255, 255, 255))
                faint << word.text + ": " + r.describe();
        }
        qInfo("ink of the %lld printed words: %s", qlonglong(dark.words.size()),
              qPrintable(QStringList(inks.begin(), inks.end()).join(' ')));
        QVERIFY2(faint.isEmpty(), qPrintable(faint.join("; ")));
    }
};

POKRMAK_TEST_MAIN(TestPalette)
#include "test_palette.moc"
