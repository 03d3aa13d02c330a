// SPDX-License-Identifier: GPL-3.0-or-later
#include "controls.h"

#include "forms.h"
#include "qtbridge.h"
#include "widgets.h"

#include <QApplication>
#include <QFrame>
#include <QPainter>
#include <QPushButton>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace forms {
namespace {
// A label as the desktop programs of old drew it: one line, own background, "&" marks
// the next character; it stays a QLabel so screen readers read its text.
class LabelWidget : public QLabel {
  public:
    using QLabel::QLabel;
    void setMarks(bool marks) {
        marks_ = marks;
        // Text as typed is never read as markup either, by screen readers included.
        setTextFormat(marks ? Qt::AutoText : Qt::PlainText);
    }
    QSize measure() const {
        QFontMetrics fm(font());
        // The line's height as the layouts were made for: ascent and descent each rounded
        // up (8-point text is 13 pixels high, not Qt's 12).
        const QFontMetricsF exact(font());
        const int height = int(std::ceil(exact.ascent()) + std::ceil(exact.descent()));
        const QString t = text();
        if (t.isEmpty())
            return {fm.horizontalAdvance(QLatin1Char(' ')), height};
        QSize s = fm.size(flags(), t);
        return {s.width(), height};
    }

  protected:
    void paintEvent(QPaintEvent *) override {
        QPainter p(this);
        p.fillRect(rect(), palette().color(QPalette::Window));
        p.setPen(palette().color(QPalette::WindowText));
        p.setFont(font());
        p.drawText(rect(), Qt::AlignLeft | Qt::AlignTop | flags(), text());
    }

  private:
    int flags() const { return Qt::TextSingleLine | (marks_ ? Qt::TextShowMnemonic : 0); }
    bool marks_ = true;
};
} // namespace
} // namespace forms

using namespace forms;

// ---------------------------------------------------------------------------------------
// TControl

TControl::TControl(TWinControl *parent, AnsiString name)
    : parent_(parent), name_(std::move(name)) {}

TControl::~TControl() = default;

void TControl::Attach(QWidget *widget) {
    widget_ = widget;
    widget->setObjectName(QString::fromLatin1(name_.c_str()));
    visible_ = true;
}

void TControl::DeferWidget() {
    TForm *form = Form();
    if (!form || form->Visible())
        return MakeWidget();
    deferred_ = true;
    form->deferred_ = true;
    form->deferredControls_.push_back(this);
}

void TControl::MakeDeferredWidgets() const {
    if (TForm *form = Form())
        form->MakeDeferredWidgets();
}

void TControl::ReplaceStandIn(QWidget *widget) {
    QWidget *old = widget_;
    widget->setObjectName(old->objectName());
    widget->setGeometry(old->geometry());
    if (old->testAttribute(Qt::WA_SetFont))
        widget->setFont(old->font());
    if (!old->toolTip().isEmpty())
        widget->setToolTip(old->toolTip());
    if (!old->accessibleName().isEmpty())
        widget->setAccessibleName(old->accessibleName());
    if (!old->accessibleDescription().isEmpty())
        widget->setAccessibleDescription(old->accessibleDescription());
    if (old->testAttribute(Qt::WA_ForceDisabled))
        widget->setEnabled(false);
    if (old->testAttribute(Qt::WA_WState_ExplicitShowHide))
        widget->setVisible(!old->isHidden());
    // The stand-in's place among its siblings, painted in order, and in the focus chain.
    widget->stackUnder(old);
    QWidget::setTabOrder(old, widget);
    for (auto *label : old->window()->findChildren<QLabel *>())
        if (label->buddy() == old)
            label->setBuddy(widget);
    widget_ = widget;
    delete old;
}

TForm *TControl::Form() const {
    const TControl *c = this;
    while (c->parent_)
        c = c->parent_;
    return dynamic_cast<TForm *>(const_cast<TControl *>(c));
}

bool TControl::Visible() const {
    return visible_;
}

void TControl::SetVisible(bool visible) {
    visible_ = visible;
    widget_->setVisible(visible);
}

bool TControl::Enabled() const {
    return enabled_;
}

void TControl::SetEnabled(bool enabled) {
    enabled_ = enabled;
    widget_->setEnabled(enabled);
}

int TControl::Left() const {
    return widget_->x();
}
int TControl::Top() const {
    return widget_->y();
}
int TControl::Width() const {
    return widget_->width();
}
int TControl::Height() const {
    return widget_->height();
}

void TControl::SetBounds(const TRect &r) {
    widget_->move(r.Left, r.Top);
    if (r.Width > 0 && r.Height > 0)
        widget_->resize(r.Width, r.Height);
}

void TControl::SetCaption(const AnsiString &caption) {
    caption_ = caption;
    CaptionChanged();
}

void TControl::SetHint(const AnsiString &hint, bool show) {
    widget_->setToolTip(show ? toQt(hint) : QString());
    if (widget_->accessibleDescription().isEmpty())
        widget_->setAccessibleDescription(toQt(hint));
    // A picture button has no caption to read out; screen readers name it by its hint.
    if (dynamic_cast<TBitBtn *>(this) && caption_.empty())
        widget_->setAccessibleName(toQt(hint));
}

void TControl::SetAccessibleName(const AnsiString &name) {
    widget_->setAccessibleName(toQt(name));
}

void TControl::SetFont(const TFontDef &font) {
    widget_->setFont(toQFont(font, widget_->font()));
    CaptionChanged(); // a label measures itself again
}

bool TControl::CanFocus() const {
    const TForm *form = Form();
    if (!form)
        return false;
    for (const TControl *c = this; c != form; c = c->parent_)
        if (!c->visible_ || !c->enabled_)
            return false;
    return true;
}

void TControl::SetFocus() {
    Widget()->setFocus(Qt::OtherFocusReason);
}

// ---------------------------------------------------------------------------------------
// TWinControl

void TWinControl::ApplyTabOrder() {
    std::vector<TControl *> order;
    for (const auto &c : children_)
        if (c->TabOrder() >= 0)
            order.push_back(c.get());
    std::stable_sort(order.begin(), order.end(),
                     [](TControl *a, TControl *b) { return a->TabOrder() < b->TabOrder(); });
    for (std::size_t i = 1; i < order.size(); ++i)
        QWidget::setTabOrder(order[i - 1]->StandInOrWidget(), order[i]->StandInOrWidget());
}

TColor TWinControl::BackgroundColor() const {
    return Parent() ? Parent()->BackgroundColor() : clBtnFace;
}

// ---------------------------------------------------------------------------------------
// Simple controls

TLabel::TLabel(TWinControl *parent, AnsiString name) : TControl(parent, std::move(name)) {
    // Its colours are those of what it lies on, by the window's colour rule.
    auto *w = new LabelWidget(parent->ClientWidget());
    w->setAutoFillBackground(false);
    Attach(w);
    CaptionChanged();
}

void TLabel::SetFocusControl(TControl *control) {
    static_cast<QLabel *>(Widget())->setBuddy(control ? control->StandInOrWidget() : nullptr);
}

void TLabel::SetShowAccelChar(bool show) {
    static_cast<LabelWidget *>(Widget())->setMarks(show);
    CaptionChanged();
}

void TLabel::CaptionChanged() {
    auto *w = static_cast<LabelWidget *>(Widget());
    w->setText(toQt(caption_));
    w->resize(w->measure());
    w->update();
}

TButton::TButton(TWinControl *parent, AnsiString name) : TControl(parent, std::move(name)) {
    auto *w = new QPushButton(parent->ClientWidget());
    // Enter presses the button that has the focus; no button is a window's default.
    w->setAutoDefault(true);
    w->setDefault(false);
    QObject::connect(w, &QPushButton::clicked, w, [this] { Click(); });
    Attach(w);
}

void TButton::Click() {
    Guarded(OnClick, this);
}

void TButton::CaptionChanged() {
    static_cast<QPushButton *>(Widget())->setText(toQt(caption_));
}

TBitBtn::TBitBtn(TWinControl *parent, AnsiString name) : TButton(parent, std::move(name)) {}

void TBitBtn::SetGlyph(const char *name) {
    auto *w = static_cast<QPushButton *>(Widget());
    QPixmap p = picture(name);
    w->setIcon(QIcon(p));
    w->setIconSize(p.size());
}

TImage::TImage(TWinControl *parent, AnsiString name) : TControl(parent, std::move(name)) {
    auto *w = new QLabel(parent->ClientWidget());
    w->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    Attach(w);
}

void TImage::SetPicture(const char *name) {
    static_cast<QLabel *>(Widget())->setPixmap(picture(name));
}

TPanel::TPanel(TWinControl *parent, AnsiString name) : TWinControl(parent, std::move(name)) {
    auto *w = new QFrame(parent->ClientWidget());
    w->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    w->setLineWidth(1);
    Attach(w);
}

// ---------------------------------------------------------------------------------------

void Guarded(const TNotifyEvent &handler, TObject *sender) {
    if (!handler)
        return;
    try {
        handler(sender);
    } catch (...) {
        Application->HandleException(sender);
    }
}
