// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Reading back a printed PDF with poppler-utils (pdfinfo, pdftoppm, pdftotext, pdfimages).
//
// Lengths are PDF points (1/72 inch) measured from the page's top-left corner; pages are
// numbered from 1. Every function takes an optional `error`, which gets the reason of a
// failure (the command and its output), ready for QVERIFY2.

#include <QImage>
#include <QList>
#include <QRect>
#include <QRectF>
#include <QSizeF>
#include <QString>

struct PdfWord {
    int page = 0;
    QString text;
    QRectF box; // points
};

// The number of pages, or -1.
int pdfPages(const QString &path, QString *error = nullptr);

// The size of one page in points, or an empty size.
QSizeF pdfPageSize(const QString &path, int page = 1, QString *error = nullptr);

// One page rendered at `dpi`, or a null image.
QImage renderPage(const QString &path, int page, int dpi, QString *error = nullptr);

// The bounding box of the pixels that are not white (a pixel is ink when one of its colour
// channels is below `whiteLevel`; fully transparent pixels are white). An empty rectangle for
// a blank image.
QRect inkBox(const QImage &image, int whiteLevel = 255);

// inkBox of a page rendered at `dpi`, in points.
QRectF inkBoxPoints(const QImage &image, int dpi, int whiteLevel = 255);

// Every word of the text layer, page by page in reading order.
QList<PdfWord> pdfWords(const QString &path, QString *error = nullptr);

// The number of pictures in the file, or -1.
int pdfImageCount(const QString &path, QString *error = nullptr);
