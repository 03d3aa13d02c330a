// SPDX-License-Identifier: GPL-3.0-or-later
#include "groupbox.h"

#include "qtbridge.h"

#include <QGroupBox>
#include <QPainter>
#include <QStyle>
#include <qdrawutil.h>

namespace {
// A group box as the old desktops drew it: an etched frame whose top line runs through
// the middle of the caption, the caption on the box's colour breaking the line 8 pixels
// from the left. Qt's styles put the caption above the frame instead, lower by a line.
class GroupBoxWidget : public QGroupBox {
  public:
    using QGroupBox::QGroupBox;

  protected:
    void paintEvent(QPaintEvent *) override {
        QPainter p(this);
        const QFontMetrics fm(font());
        const QRect frame = rect().adjusted(0, fm.height() / 2, 0, 0);
        qDrawShadeRect(&p, frame, palette(), true, 1, 0);
        const QString caption = title();
        if (caption.isEmpty())
            return;
        const QRect text(8, 0, fm.horizontalAdvance(caption), fm.height());
        p.fillRect(text, palette().color(QPalette::Window));
        style()->drawItemText(&p, text, Qt::AlignLeft | Qt::AlignTop | Qt::TextShowMnemonic,
                              palette(), isEnabled(), caption, QPalette::WindowText);
    }
};
} // namespace

TGroupBox::TGroupBox(TWinControl *parent, AnsiString name) : TWinControl(parent, std::move(name)) {
    auto *w = new GroupBoxWidget(parent->ClientWidget());
    // No layout: children sit where their bounds say.
    w->setFlat(false);
    Attach(w);
}

void TGroupBox::CaptionChanged() {
    // The caption as given, trailing blanks included.
    static_cast<QGroupBox *>(Widget())->setTitle(forms::toQt(caption_));
}
