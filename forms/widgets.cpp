// SPDX-License-Identifier: GPL-3.0-or-later
#include "widgets.h"

#include <QApplication>
#include <QFile>
#include <QImage>
#include <QPalette>

#include <png.h>

#include <cmath>
#include <cstring>

namespace forms {
QColor toQColor(TColor color) {
    if (color == clBtnFace)
        return QApplication::palette().color(QPalette::Window);
    if (color == clWindowText)
        return QApplication::palette().color(QPalette::WindowText);
    return QColor(int(color.Value & 0xFF), int(color.Value >> 8 & 0xFF),
                  int(color.Value >> 16 & 0xFF));
}

namespace {
bool isSystemColor(TColor color) {
    return color.Value & 0x80000000u;
}

// Relative luminance as the web's accessibility guidelines count it.
double luminance(const QColor &c) {
    auto channel = [](double v) {
        return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
}
} // namespace

QColor contrastingText(const QColor &background) {
    // Black's ratio is (L + 0.05) / 0.05, white's 1.05 / (L + 0.05).
    const double l = luminance(background);
    return (l + 0.05) * (l + 0.05) >= 0.05 * 1.05 ? QColor(Qt::black) : QColor(Qt::white);
}

void applyColor(QWidget *widget, TColor background) {
    if (isSystemColor(background)) {
        // Nothing of our own: the desktop's palette, also when it changes.
        widget->setPalette(QPalette());
    } else {
        QPalette pal;
        const QColor fixed = toQColor(background);
        pal.setColor(QPalette::Window, fixed);
        pal.setColor(QPalette::WindowText, contrastingText(fixed));
        widget->setPalette(pal);
    }
    widget->setAutoFillBackground(true);
}

PrintColors::PrintColors(QWidget *window, TColor background)
    : window_(window), background_(background) {
    // The classic light colours, not the style's standard palette: under some platform
    // themes (GTK's dark ones) that is the desktop's dark palette.
    const QColor face(0xef, 0xef, 0xef);
    QPalette light(Qt::black, face, Qt::white, QColor(0xa0, 0xa0, 0xa0), QColor(0xb8, 0xb8, 0xb8),
                   Qt::black, Qt::white, Qt::white, face);
    if (!isSystemColor(background)) {
        light.setColor(QPalette::Window, toQColor(background));
        light.setColor(QPalette::WindowText, contrastingText(toQColor(background)));
    }
    window->setPalette(light);
}

PrintColors::~PrintColors() {
    applyColor(window_, background_);
}

QFont toQFont(const TFontDef &def, const QFont &base) {
    QFont f = base;
    if (def.Name) {
        f.setFamily(QString::fromLatin1(def.Name));
        // Liberation Sans runs about 3 % wider than the face the windows were laid out in;
        // narrowed so, every caption measures what the layout gives it, to a pixel.
        f.setStretch(std::strcmp(def.Name, "MS Sans Serif") == 0 ? 97 : QFont::Unstretched);
    }
    if (def.Height > 0)
        f.setPixelSize(def.Height);
    f.setBold(def.Style == TFontStyle::Bold);
    return f;
}

QPixmap picture(const char *name) {
    // Decoded by libpng itself: Qt's image reader loads and asks every image format plugin
    // first (SVG with its library among them), a sixth of the start-up.
    QFile file(QStringLiteral(":/pictures/%1.png").arg(QString::fromLatin1(name)));
    const QByteArray bytes = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    if (bytes.isEmpty() ||
        !png_image_begin_read_from_memory(&png, bytes.constData(), std::size_t(bytes.size())))
        throw Exception(FormatMessage("Picture %s not found", name));
    // The bytes of QImage::Format_ARGB32, as Qt's own reader gives an RGBA picture.
    png.format = Q_BYTE_ORDER == Q_LITTLE_ENDIAN ? PNG_FORMAT_BGRA : PNG_FORMAT_ARGB;
    QImage image(int(png.width), int(png.height), QImage::Format_ARGB32);
    if (image.isNull() || !png_image_finish_read(&png, nullptr, image.bits(),
                                                 png_int_32(image.bytesPerLine()), nullptr)) {
        png_image_free(&png);
        throw Exception(FormatMessage("Picture %s not found", name));
    }
    return QPixmap::fromImage(std::move(image));
}
} // namespace forms
