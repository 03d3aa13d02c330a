// SPDX-License-Identifier: GPL-3.0-or-later
#include "widgets.h"

#include "desktopframe.h"

#include <QApplication>
#include <QImage>
#include <QPalette>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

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

namespace {
// Metric-compatible free faces for the faces the windows are laid out in. Asked for by
// their own names: a face the system lacks has Qt sort every installed face for a stand-in
// (a twelfth of the start-up) before it tries a substitution. Liberation Sans runs about
// 3 % wider than the face the windows were laid out in; narrowed so, every caption measures
// what the layout gives it, to a pixel.
struct StandIn {
    const char *design, *face;
    int stretch;
};
constexpr StandIn StandIns[] = {{"MS Sans Serif", "Liberation Sans", 97},
                                {"Times New Roman", "Liberation Serif", QFont::Unstretched}};
} // namespace

QString designFace(const QString &family) {
    for (const StandIn &s : StandIns)
        if (family == QLatin1String(s.face))
            return QString::fromLatin1(s.design);
    return family;
}

QFont toQFont(const TFontDef &def, const QFont &base) {
    QFont f = base;
    if (def.Name) {
        const char *face = def.Name;
        int stretch = QFont::Unstretched;
        for (const StandIn &s : StandIns)
            if (std::strcmp(def.Name, s.design) == 0) {
                face = s.face;
                stretch = s.stretch;
            }
        f.setFamily(QString::fromLatin1(face));
        f.setStretch(stretch);
    }
    if (def.Height > 0)
        f.setPixelSize(def.Height);
    f.setBold(def.Style == TFontStyle::Bold);
    return f;
}

namespace {
struct Picture {
    const char *name;
    int width, height;
    const std::uint32_t *pixels;
};
#include "pictures.inc"

QPixmap pixmapOf(const Picture &p) {
    // Over the built-in pixels, which the pixmap copies.
    const QImage image(reinterpret_cast<const uchar *>(p.pixels), p.width, p.height, p.width * 4,
                       QImage::Format_ARGB32);
    return QPixmap::fromImage(image);
}

// Whether the picture is one size of the picture named base, "BASE-SIZE".
bool sizeOf(const Picture &p, const char *base) {
    const QByteArray name(p.name), prefix = QByteArray(base) + '-';
    bool number = false;
    name.mid(prefix.size()).toUInt(&number);
    return number && name.startsWith(prefix);
}
} // namespace

QPixmap picture(const char *name) {
    // Decoded when the program was built (pictures_gen), so showing one decodes nothing.
    for (const Picture &p : pictures)
        if (std::strcmp(p.name, name) == 0)
            return pixmapOf(p);
    throw Exception(FormatMessage("Picture %s not found", name));
}

QIcon windowIcon(const char *name) {
    const QPixmap own = picture(name);
    QIcon icon(own);
    std::vector<const Picture *> sizes;
    for (const Picture &p : pictures)
        if (sizeOf(p, name) && QSize(p.width, p.height) != own.size())
            sizes.push_back(&p);
    std::ranges::sort(sizes, {}, [](const Picture *p) { return p->width * p->height; });
    // Qt sets the icon as one property of every size's pixels (two words of size before
    // each), in one request with a header of six words, and none at all if that is too
    // large: the largest sizes are left out where the window system would refuse them.
    std::size_t words = 6 + 2 + std::size_t(own.width() * own.height());
    const std::size_t limit = LargestWindowRequest();
    for (const Picture *p : sizes) {
        words += 2 + std::size_t(p->width * p->height);
        if (words > limit)
            break;
        icon.addPixmap(pixmapOf(*p));
    }
    return icon;
}
} // namespace forms
