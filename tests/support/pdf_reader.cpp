// SPDX-License-Identifier: GPL-3.0-or-later
#include "pdf_reader.h"

#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QXmlStreamReader>

namespace {

bool setError(QString *error, const QString &text) {
    if (error)
        *error = text;
    return false;
}

// Runs one poppler tool; false with the reason in `error` unless it ends with status 0.
bool runTool(const QString &program, const QStringList &arguments, const QString &path,
             QByteArray *out, QString *error) {
    if (!QFileInfo(path).isFile())
        return setError(error, QStringLiteral("%1: no such file").arg(path));
    const QString command = program + u' ' + arguments.join(u' ');
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForStarted(10000))
        return setError(error, QStringLiteral("cannot run %1: %2 (Debian package poppler-utils)")
                                   .arg(command, process.errorString()));
    if (!process.waitForFinished(60000)) {
        process.kill();
        process.waitForFinished(5000);
        return setError(error, command + QStringLiteral(" did not end within 60 s"));
    }
    *out = process.readAllStandardOutput();
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return setError(error,
                        QStringLiteral("%1 ended with exit code %2: %3")
                            .arg(command)
                            .arg(process.exitCode())
                            .arg(QString::fromLocal8Bit(process.readAllStandardError()).trimmed()));
    return true;
}

QString pdfinfo(const QString &path, const QStringList &range, QString *error) {
    QByteArray out;
    if (!runTool(QStringLiteral("pdfinfo"), range + QStringList{path}, path, &out, error))
        return {};
    return QString::fromUtf8(out);
}

} // namespace

int pdfPages(const QString &path, QString *error) {
    const QString info = pdfinfo(path, {}, error);
    const auto match = QRegularExpression(QStringLiteral("^Pages:\\s+(\\d+)\\s*$"),
                                          QRegularExpression::MultilineOption)
                           .match(info);
    if (!match.hasMatch()) {
        if (!info.isEmpty())
            setError(error, QStringLiteral("pdfinfo %1 gave no page count:\n%2").arg(path, info));
        return -1;
    }
    return match.captured(1).toInt();
}

QSizeF pdfPageSize(const QString &path, int page, QString *error) {
    const QString n = QString::number(page);
    const QString info = pdfinfo(path, {QStringLiteral("-f"), n, QStringLiteral("-l"), n}, error);
    const auto match =
        QRegularExpression(QStringLiteral("^Page\\s+%1 size:\\s+([\\d.]+) x ([\\d.]+) pts").arg(n),
                           QRegularExpression::MultilineOption)
            .match(info);
    if (!match.hasMatch()) {
        if (!info.isEmpty())
            setError(error,
                     QStringLiteral("pdfinfo %1 gave no size of page %2:\n%3").arg(path, n, info));
        return {};
    }
    return {match.captured(1).toDouble(), match.captured(2).toDouble()};
}

QImage renderPage(const QString &path, int page, int dpi, QString *error) {
    const QString n = QString::number(page);
    QByteArray png;
    if (!runTool(QStringLiteral("pdftoppm"),
                 {QStringLiteral("-r"), QString::number(dpi), QStringLiteral("-f"), n,
                  QStringLiteral("-l"), n, QStringLiteral("-png"), QStringLiteral("-singlefile"),
                  path},
                 path, &png, error))
        return {};
    QImage image = QImage::fromData(png, "PNG");
    if (image.isNull())
        setError(error, QStringLiteral("pdftoppm gave no picture of page %1 of %2").arg(n, path));
    return image;
}

QRect inkBox(const QImage &image, int whiteLevel) {
    const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
    int left = argb.width(), top = argb.height(), right = -1, bottom = -1;
    for (int y = 0; y < argb.height(); ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(argb.constScanLine(y));
        for (int x = 0; x < argb.width(); ++x) {
            const QRgb p = line[x];
            if (qAlpha(p) == 0 ||
                (qRed(p) >= whiteLevel && qGreen(p) >= whiteLevel && qBlue(p) >= whiteLevel))
                continue;
            left = std::min(left, x);
            right = std::max(right, x);
            top = std::min(top, y);
            bottom = std::max(bottom, y);
        }
    }
    if (right < 0)
        return {};
    return QRect(QPoint(left, top), QPoint(right, bottom));
}

QRectF inkBoxPoints(const QImage &image, int dpi, int whiteLevel) {
    const QRect box = inkBox(image, whiteLevel);
    if (box.isEmpty())
        return {};
    const double scale = 72.0 / dpi;
    return {box.x() * scale, box.y() * scale, box.width() * scale, box.height() * scale};
}

QList<PdfWord> pdfWords(const QString &path, QString *error) {
    QByteArray html;
    if (!runTool(QStringLiteral("pdftotext"),
                 {QStringLiteral("-bbox"), QStringLiteral("-enc"), QStringLiteral("UTF-8"), path,
                  QStringLiteral("-")},
                 path, &html, error))
        return {};
    QList<PdfWord> words;
    QXmlStreamReader xml(html);
    int page = 0;
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        if (xml.name() == QLatin1String("page")) {
            ++page;
        } else if (xml.name() == QLatin1String("word")) {
            const auto a = xml.attributes();
            const double x0 = a.value(QLatin1String("xMin")).toDouble();
            const double y0 = a.value(QLatin1String("yMin")).toDouble();
            const double x1 = a.value(QLatin1String("xMax")).toDouble();
            const double y1 = a.value(QLatin1String("yMax")).toDouble();
            words.append({page, xml.readElementText(), QRectF(QPointF(x0, y0), QPointF(x1, y1))});
        }
    }
    if (xml.hasError()) {
        setError(error, QStringLiteral("cannot read pdftotext -bbox %1: %2 at line %3")
                            .arg(path, xml.errorString())
                            .arg(xml.lineNumber()));
        return {};
    }
    return words;
}

int pdfImageCount(const QString &path, QString *error) {
    QByteArray out;
    if (!runTool(QStringLiteral("pdfimages"), {QStringLiteral("-list"), path}, path, &out, error))
        return -1;
    // Two lines of heading, then one line per picture.
    const QList<QByteArray> lines = out.trimmed().split('\n');
    if (lines.size() < 2 || !lines.at(1).startsWith("---")) {
        setError(error, QStringLiteral("unexpected output of pdfimages -list %1:\n%2")
                            .arg(path, QString::fromLocal8Bit(out)));
        return -1;
    }
    return lines.size() - 2;
}
