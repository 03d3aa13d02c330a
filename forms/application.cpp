// SPDX-License-Identifier: GPL-3.0-or-later
// The application object (its windows, its loop, the quit request) and the platform it
// runs on (Qt's application object, fonts, translations).
#include "forms.h"

#include "failure.h"
#include "formwindow.h"
#include "modal.h"
#include "printing.h"
#include "widgets.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QIcon>
#include <QLibraryInfo>
#include <QLocale>
#include <QStyleFactory>
#include <QTranslator>

#include <algorithm>

TApplication *Application = nullptr;

using namespace forms;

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

void TApplication::Supersede(TForm *previous) {
    // A reference left over from an application object that has gone is not ours; the
    // main window stays reachable as the main window.
    if (!previous || previous == mainForm_ ||
        std::ranges::find(superseded_, previous) != superseded_.end() ||
        std::ranges::none_of(forms_, [previous](const auto &f) { return f.get() == previous; }))
        return;
    superseded_.push_back(previous);
}

void TApplication::ReleaseSuperseded() {
    // Here only the main loop is on the stack: no handler, no modal window, box or dialog.
    if (superseded_.empty() || ModalSession::AnyRunning())
        return;
    std::erase_if(superseded_, [](TForm *f) {
        if (f->Visible() || f->StandInOrWidget()->isVisible())
            return false; // shown again by other means: the user still reaches it
        f->ReleaseContents();
        return true;
    });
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
            ModalSession::UpdateAll();
            if (auto *d = QAbstractEventDispatcher::instance())
                d->interrupt();
        },
        Qt::QueuedConnection);
}

void TApplication::RunLoop(const std::function<bool()> &done) {
    while (!done()) {
        ReleaseSuperseded();
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    }
}

namespace {
QApplication *ownedQApp = nullptr;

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
        ownedQApp = NewGuardedApplication(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    // The program's icon is the application's: every window and box carries it.
    QApplication::setWindowIcon(forms::windowIcon("icon"));
    loadTranslations();
    InstallFormAccessibility();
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
