// SPDX-License-Identifier: GPL-3.0-or-later
// The sample lists that `make run` and the installer hand out are stored exactly as the
// program itself would store them: loading and saving one changes no byte.

#include "core/sortedstrings.h"

#include <QFile>
#include <QTest>

class TestSamples : public QObject {
    Q_OBJECT
  private slots:
    void storedAsTheProgramStoresThem_data() {
        QTest::addColumn<QString>("file");
        for (const char *f : {"maso.dat", "bezmasa.dat", "sladka.dat"})
            QTest::newRow(f) << QStringLiteral(SAMPLES_DIR "/%1").arg(QLatin1String(f));
    }
    void storedAsTheProgramStoresThem() {
        QFETCH(QString, file);
        QFile f(file);
        QVERIFY2(f.open(QIODevice::ReadOnly), qPrintable(file));
        const QByteArray bytes = f.readAll();
        TSortedStrings list;
        list.SetText(std::string_view(bytes.constData(), std::size_t(bytes.size())));
        QVERIFY(list.Count() >= 30);
        QCOMPARE(QByteArray::fromStdString(list.GetText()), bytes);
    }
};

QTEST_GUILESS_MAIN(TestSamples)
#include "test_samples.moc"
