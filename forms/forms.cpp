// SPDX-License-Identifier: GPL-3.0-or-later
#include "forms.h"

#include "desktopframe.h"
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
#include <QFont>
#include <QLibraryInfo>
#include <QLocale>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QStyleFactory>
#include <QTranslator>
#include <QWindow>

#include <algorithm>

TApplication *Application = nullptr;

namespace forms {
namespace {

// The top-level widget of a form: its close box goes through TForm::Close.
class FormWindow : public QWidget {
  public:
    explicit FormWindow(TForm *form) : form_(form) {}
    TForm *form() const { return form_; }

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

// Qt must never see an exception leave an event handler: anything that slips past the
// handlers' own guards ends here and is reported like any other failure.
class GuardedApplication : public QApplication {
  public:
    using QApplication::QApplication;
    bool notify(QObject *receiver, QEvent *event) override {
        try {
            return QApplication::notify(receiver, event);
        } catch (...) {
            if (Application)
                Application->HandleException(nullptr);
            return false;
        }
    }
};

QString displayText(const AnsiString &message) {
    QString t = toQt(message);
    t.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    t.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return t;
}

// A message box takes its final size only as it is shown; it is centred then, before it
// is mapped.
class CentredMessageBox : public QMessageBox {
  public:
    using QMessageBox::QMessageBox;

  protected:
    void showEvent(QShowEvent *e) override {
        QMessageBox::showEvent(e);
        CentreOnDesktop(this);
    }
};

// Shows a message box modally, centred on the desktop.
void runMessageBox(QMessageBox::Icon icon, const AnsiString &title, const AnsiString &message) {
    CentredMessageBox box(icon, toQt(title), displayText(message), QMessageBox::NoButton);
    box.addButton(QStringLiteral("OK"), QMessageBox::AcceptRole);
    box.setObjectName(icon == QMessageBox::Critical ? QStringLiteral("FailureBox")
                                                    : QStringLiteral("WarningBox"));
    ModalSession session(box);
    box.show();
    box.activateWindow();
    session.Run([&box] { return !box.isVisible(); }, [&box] { box.reject(); });
}
} // namespace

} // namespace forms

using namespace forms;

// ---------------------------------------------------------------------------------------
// TForm

TForm::TForm() : TWinControl(nullptr, {}) {
    auto *w = new FormWindow(this);
    w->setAttribute(Qt::WA_QuitOnClose, false);
    Attach(w);
    TControl::SetVisible(false);
}

TForm::~TForm() {
    delete CurrentWidget();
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
    QWidget *w = CurrentWidget();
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
        w->setWindowIcon(QIcon(picture(icon)));
    SetColor(color);
    SetCaption(caption);
}

void TForm::SetName(const AnsiString &name) {
    TControl::Rename(name);
}

void TForm::SetColor(TColor color) {
    color_ = color;
    applyColor(CurrentWidget(), color);
}

void TForm::CaptionChanged() {
    CurrentWidget()->setWindowTitle(toQt(caption_));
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
        QAccessibleStateChangeEvent event(CurrentWidget(), changed);
        QAccessible::updateAccessibility(&event);
    }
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
        // Let the loop look at the result as soon as the running handler returns.
        if (auto *d = QAbstractEventDispatcher::instance())
            d->interrupt();
    } else if (Application && Application->MainForm() == this) {
        Application->Terminate();
    } else {
        Hide();
    }
}

// ---------------------------------------------------------------------------------------
// TApplication

namespace {
int applications = 0;
}

struct TApplication::Idle {
    QMetaObject::Connection connection;
    ~Idle() { QObject::disconnect(connection); }
};

TApplication::TApplication() : generation_(++applications), idle_(std::make_unique<Idle>()) {
    if (auto *d = QAbstractEventDispatcher::instance(qApp->thread())) {
        idle_->connection =
            QObject::connect(d, &QAbstractEventDispatcher::aboutToBlock, qApp, [this] {
                if (Application != this || !OnIdle || idlePosted_)
                    return;
                idlePosted_ = true;
                QMetaObject::invokeMethod(
                    qApp,
                    [this] {
                        if (Application != this)
                            return;
                        idlePosted_ = false;
                        if (OnIdle)
                            OnIdle();
                    },
                    Qt::QueuedConnection);
            });
    }
}

TApplication::~TApplication() {
    idle_.reset();
    // Newest first, so that no window outlives one it was shown over.
    while (!forms_.empty())
        forms_.pop_back();
    printer_.reset();
}

TPrinter *TApplication::Printer() {
    if (!printer_)
        printer_.reset(new TPrinter);
    return printer_.get();
}

void TApplication::SetTitle(const AnsiString &title) {
    // Kept here for the failure box only: as Qt's display name it would be appended to
    // every window's title.
    title_ = title;
}

void TApplication::Adopt(std::unique_ptr<TForm> form) {
    forms_.push_back(std::move(form));
}

void TApplication::Run() {
    if (mainForm_ && !terminated_)
        mainForm_->Show();
    RunLoop([this] { return terminated_; });
}

void TApplication::Terminate() {
    TApplication *self = this;
    QMetaObject::invokeMethod(
        qApp,
        [self, generation = generation_] {
            // A request posted by an application object that has since been replaced
            // (tests start afresh) is dropped.
            if (Application != self || self->generation_ != generation)
                return;
            self->terminated_ = true;
            if (auto *d = QAbstractEventDispatcher::instance())
                d->interrupt();
        },
        Qt::QueuedConnection);
}

void TApplication::RunLoop(const std::function<bool()> &done) {
    while (!done())
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
}

void TApplication::HandleException(TObject *) {
    AnsiString message;
    try {
        throw;
    } catch (const Exception &e) {
        message = e.Message;
    } catch (const std::bad_alloc &) {
        message = "Out of memory";
    } catch (const std::exception &e) {
        message = Utf8ToAnsi(e.what());
    } catch (...) {
        message = "Unknown failure";
    }
    ShowException(message);
}

void TApplication::ShowException(const AnsiString &message) {
    runMessageBox(QMessageBox::Critical, title_, FailureText(message));
}

AnsiString FailureText(const AnsiString &message) {
    if (!message.empty() && static_cast<unsigned char>(message.back()) > '.')
        return message + '.';
    return message;
}

void WarningBox(const AnsiString &message) {
    runMessageBox(QMessageBox::Warning, "Warning", message);
}

// ---------------------------------------------------------------------------------------
// TPlatform

namespace {
QApplication *ownedQApp = nullptr;

void setUpFonts() {
    // Metric-compatible free faces for the faces the windows are laid out in.
    QFont::insertSubstitution(QStringLiteral("MS Sans Serif"), QStringLiteral("Liberation Sans"));
    QFont::insertSubstitution(QStringLiteral("Times New Roman"),
                              QStringLiteral("Liberation Serif"));
}

void loadTranslations() {
    // The system's dialogs (print dialog, file names in them) in the user's language.
    const QString dir = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    auto *t = new QTranslator(qApp);
    if (t->load(QLocale(), QStringLiteral("qtbase"), QStringLiteral("_"), dir))
        QCoreApplication::installTranslator(t);
    else
        delete t;
}
} // namespace

TPlatform::TPlatform(int &argc, char **argv) {
    if (!qApp)
        ownedQApp = new GuardedApplication(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    // The program's icon is the application's: every window and box carries it.
    QApplication::setWindowIcon(QIcon(forms::picture("icon")));
    setUpFonts();
    loadTranslations();
    QAccessible::installFactory(formAccessible);
    Application = new TApplication;
}

TPlatform::~TPlatform() {
    delete Application;
    Application = nullptr;
    delete ownedQApp;
    ownedQApp = nullptr;
}

void TPlatform::ResetApplication() {
    delete Application;
    Application = new TApplication;
}
