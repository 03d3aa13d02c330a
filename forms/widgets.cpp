// SPDX-License-Identifier: GPL-3.0-or-later
#include "widgets.h"

#include "desktopframe.h"

#include <QApplication>
#include <QHash>
#include <QIconEngine>
#include <QImage>
#include <QPainter>
#include <QPalette>
#include <QStyle>
#include <QStyleOption>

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

// An icon of built-in pictures, one for each size, each made a pixmap only once asked for:
// where the window system shows no window icons (the offscreen one) none is ever made.
class PictureIcon : public QIconEngine {
  public:
    explicit PictureIcon(std::vector<const Picture *> sizes) : sizes_(std::move(sizes)) {}
    QIconEngine *clone() const override { return new PictureIcon(*this); }

    QList<QSize> availableSizes(QIcon::Mode, QIcon::State) override {
        QList<QSize> all;
        for (const Picture *p : sizes_)
            all << QSize(p->width, p->height);
        return all;
    }
    QSize actualSize(const QSize &size, QIcon::Mode, QIcon::State) override {
        return QSize(nearest(size).width, nearest(size).height).boundedTo(size);
    }
    QPixmap pixmap(const QSize &size, QIcon::Mode mode, QIcon::State) override {
        const Picture &p = nearest(size);
        QPixmap &made = made_[&p];
        if (made.isNull())
            made = pixmapOf(p);
        QPixmap shown = made.size() == size
                            ? made
                            : made.scaled(size, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        if (mode != QIcon::Normal) {
            QStyleOption option;
            option.palette = QApplication::palette();
            shown = QApplication::style()->generatedIconPixmap(mode, shown, &option);
        }
        return shown;
    }
    void paint(QPainter *painter, const QRect &rect, QIcon::Mode mode,
               QIcon::State state) override {
        painter->drawPixmap(rect, pixmap(rect.size(), mode, state));
    }

  private:
    // The size itself, else the smallest larger one, else the largest.
    const Picture &nearest(const QSize &size) const {
        for (const Picture *p : sizes_)
            if (p->width >= size.width() && p->height >= size.height())
                return *p;
        return *sizes_.back();
    }
    std::vector<const Picture *> sizes_; // smallest first
    QHash<const Picture *, QPixmap> made_;
};
} // namespace

QPixmap picture(const char *name) {
    // Decoded when the program was built (pictures_gen), so showing one decodes nothing.
    for (const Picture &p : pictures)
        if (std::strcmp(p.name, name) == 0)
            return pixmapOf(p);
    throw Exception(FormatMessage("Picture %s not found", name));
}

QIcon windowIcon(const char *name) {
    // One icon of each name for the whole program, so that each size's pixmap is made once
    // however many windows carry it. Never destroyed: its pixmaps would otherwise go after
    // the application object at the program's exit.
    static QHash<QByteArray, QIcon> &made = *new QHash<QByteArray, QIcon>;
    if (const auto found = made.constFind(name); found != made.constEnd())
        return *found;
    const Picture *own = nullptr;
    std::vector<const Picture *> sizes;
    for (const Picture &p : pictures) {
        if (std::strcmp(p.name, name) == 0)
            own = &p;
        else if (sizeOf(p, name))
            sizes.push_back(&p);
    }
    if (!own)
        throw Exception(FormatMessage("Picture %s not found", name));
    // The picture itself stands for its own size.
    std::erase_if(sizes, [own](const Picture *p) {
        return p->width == own->width && p->height == own->height;
    });
    sizes.push_back(own);
    std::ranges::sort(sizes, {}, [](const Picture *p) { return p->width * p->height; });
    // Qt sets the icon as one property of every size's pixels (two words of size before
    // each), in one request with a header of six words, and none at all if that is too
    // large: the largest sizes are left out where the window system would refuse them.
    std::size_t words = 6;
    const std::size_t limit = LargestWindowRequest();
    std::size_t kept = 0;
    while (kept < sizes.size()) {
        words += 2 + std::size_t(sizes[kept]->width) * std::size_t(sizes[kept]->height);
        if (words > limit && sizes[kept] != own)
            break;
        ++kept;
    }
    sizes.resize(kept);
    return made[name] = QIcon(new PictureIcon(std::move(sizes)));
}
} // namespace forms
