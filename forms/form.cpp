// SPDX-License-Identifier: GPL-3.0-or-later
// Windows: their top-level widget, how they are made, shown, shown modally and closed.
#include "forms.h"

#include "desktopframe.h"
#include "formwindow.h"
#include "modal.h"
#include "printing.h"
#include "qtbridge.h"
#include "screenreader.h"
#include "widgets.h"

#include <QAbstractEventDispatcher>
#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QCloseEvent>
#include <QTimer>
#include <QWindow>

#include <algorithm>

namespace forms {
namespace {

// The top-level widget of a form: its close box goes through TForm::Close.
class FormWindow : public QWidget {
  public:
    explicit FormWindow(TForm *form) : form_(form) {}
    TForm *form() const { return form_; }

    // A hidden window gives back its window-system window and, with it, the pixels it was
    // drawn into; showing it again makes new ones. The windows live to the program's end,
    // and a new wizard, sheet and editor come with every menu: kept, the hidden ones'
    // pixels would grow with every menu made.
    void releaseWhenHidden() {
        QTimer::singleShot(0, this, [this] {
            if (!isVisible())
                releaseNow();
        });
    }
    void releaseNow() {
        if (testAttribute(Qt::WA_WState_Created))
            destroy(true, true);
    }

  protected:
    void closeEvent(QCloseEvent *e) override {
        e->ignore();
        Guarded([this](TObject *) { form_->Close(); }, form_);
    }

  private:
    TForm *form_;
};

// Screen readers take a plain top-level widget for a filler; a window is a frame, one with
// a dialog border or an owner a dialog. The owner comes as the window is shown, after the
// interface may have been made.
class FormAccessible : public QAccessibleWidget {
  public:
    explicit FormAccessible(QWidget *w) : QAccessibleWidget(w, QAccessible::Window) {}
    QAccessible::Role role() const override {
        return widget()->windowType() == Qt::Dialog ? QAccessible::Dialog : QAccessible::Window;
    }
    // A window of values (the sheet's days and dishes) describes itself by its text as
    // shown: screen readers read a dialog's description when it opens, but not labels of
    // a word or two.
    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Description &&
            static_cast<FormWindow *>(widget())->form()->ReadAsText())
            return ShownText(widget());
        return QAccessibleWidget::text(t);
    }
    // A window a modal window blocks takes no input, though its widgets stay enabled to
    // keep their look: assistive tools learn it from the window's state.
    QAccessible::State state() const override {
        QAccessible::State s = QAccessibleWidget::state();
        if (!static_cast<FormWindow *>(widget())->form()->FormEnabled())
            s.disabled = true;
        return s;
    }
};

QAccessibleInterface *formAccessible(const QString &className, QObject *object) {
    auto *w = dynamic_cast<FormWindow *>(object);
    if (!w || className != QLatin1String("QWidget"))
        return nullptr;
    return new FormAccessible(w);
}
} // namespace

void InstallFormAccessibility() {
    QAccessible::installFactory(formAccessible);
    RetellWhenReaderArrives();
}
} // namespace forms

using namespace forms;

TForm::TForm() : TWinControl(nullptr, {}) {
    auto *w = new FormWindow(this);
    w->setAttribute(Qt::WA_QuitOnClose, false);
    Attach(w);
    TControl::SetVisible(false);
}

TForm::~TForm() {
    delete StandInOrWidget();
}

void TForm::ReleaseContents() {
    auto *w = static_cast<FormWindow *>(StandInOrWidget());
    w->releaseNow();
    // In the order the window's destructor takes: the widgets, then the controls over them.
    while (!w->children().isEmpty())
        delete w->children().constFirst();
    deferredControls_.clear();
    deferred_ = false;
    DestroyControls();
    OnCreate = nullptr;
    OnShow = nullptr;
}

void TForm::MakeDeferredWidgets() {
    deferred_ = false;
    const auto controls = std::move(deferredControls_);
    deferredControls_.clear();
    for (TControl *c : controls) {
        c->deferred_ = false;
        c->MakeWidget();
    }
}

void TForm::BuildWindow(const AnsiString &name, const AnsiString &caption, int clientWidth,
                        int clientHeight, TColor color, TBorderStyle border, const TFontDef &font,
                        const char *icon) {
    QWidget *w = StandInOrWidget();
    SetName(name);
    w->setObjectName(QString::fromLatin1(name.c_str()));
    Qt::WindowFlags flags =
        Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint;
    if (border == TBorderStyle::Single)
        flags |= Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint;
    else
        flags = (flags & ~Qt::Window) | Qt::Dialog;
    // Every window but the main one (the first) is shown by another and owned by it: a
    // dialog from the start, so that screen readers learn it as one.
    if (Application && Application->MainForm())
        flags = (flags & ~Qt::WindowType_Mask) | Qt::Dialog;
    w->setWindowFlags(flags);
    w->setFixedSize(clientWidth, clientHeight);
    w->setFont(toQFont(font, QApplication::font()));
    if (icon)
        w->setWindowIcon(windowIcon(icon));
    SetColor(color);
    SetCaption(caption);
}

void TForm::SetName(const AnsiString &name) {
    TControl::Rename(name);
}

void TForm::SetColor(TColor color) {
    color_ = color;
    applyColor(StandInOrWidget(), color);
}

void TForm::CaptionChanged() {
    StandInOrWidget()->setWindowTitle(toQt(caption_));
}

void TForm::SetEnabled(bool enabled) {
    // Input is blocked by the modal window itself; the flag is what the program sees, and
    // what the window's accessible state tells assistive tools.
    if (enabled == Enabled())
        return;
    SetEnabledFlag(enabled);
    if (QAccessible::isActive()) {
        QAccessible::State changed;
        changed.disabled = true;
        QAccessibleStateChangeEvent event(StandInOrWidget(), changed);
        QAccessible::updateAccessibility(&event);
    }
}

void TForm::Announce(const AnsiString &text) {
    if (QAccessible::isActive())
        forms::Announce(StandInOrWidget(), toQt(text));
}

void TForm::Print() {
    Printer()->PrintForm(*this);
}

void TForm::PlaceOnDesktop() {
    CentreOnDesktop(Widget());
}

namespace {
// The first control in tab order that can take the focus, searching containers in turn.
TControl *firstInTabOrder(const TWinControl *parent) {
    std::vector<TControl *> order;
    for (const auto &c : parent->Controls())
        if (c->TabOrder() >= 0)
            order.push_back(c.get());
    std::stable_sort(order.begin(), order.end(),
                     [](TControl *a, TControl *b) { return a->TabOrder() < b->TabOrder(); });
    for (TControl *c : order) {
        if (!c->CanFocus())
            continue;
        if (auto *box = dynamic_cast<TWinControl *>(c); box && !box->Controls().empty()) {
            if (TControl *inner = firstInTabOrder(box))
                return inner;
            continue;
        }
        if (c->Widget()->focusPolicy() & Qt::TabFocus)
            return c;
    }
    return nullptr;
}
} // namespace

void TForm::Show() {
    QWidget *w = Widget();
    Guarded(OnShow, this);
    // The window-system window is made again for every showing (it goes when hidden).
    TellFrameFunctions(w);
    const bool first = !placed_;
    placed_ = true;
    if (first)
        PlaceOnDesktop();
    TControl::SetVisible(true);
    w->show();
    w->raise();
    w->activateWindow();
    if (TControl *first = firstInTabOrder(this))
        first->SetFocus();
}

void TForm::Hide() {
    TControl::SetVisible(false);
    static_cast<FormWindow *>(StandInOrWidget())->releaseWhenHidden();
}

int TForm::ShowModal() {
    if (Visible() || !Enabled() || Modal())
        throw EInvalidOperation("Cannot make a visible window modal");
    ModalSession session(*this);
    Show();
    modalResult_ = mrNone;
    session.Run([this] { return modalResult_ != mrNone; }, [this] { modalResult_ = mrCancel; });
    return modalResult_;
}

bool TForm::Modal() const {
    return ModalSession::Running(Widget());
}

void TForm::Close() {
    if (Modal()) {
        modalResult_ = mrCancel;
        // The session ends its loop once the running handler returns.
        ModalSession::Update(Widget());
    } else if (Application && Application->MainForm() == this) {
        Application->Terminate();
    } else {
        Hide();
    }
}
