// SPDX-License-Identifier: GPL-3.0-or-later
#include "printing.h"

#include "modal.h"
#include "qtbridge.h"
#include "widgets.h"

#include "printdevice.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMarginsF>
#include <QPainter>
#include <QPicture>

#include <dlfcn.h>

#include <cmath>
#include <memory>

using namespace forms;

namespace {
// Qt hands the job to CUPS as the painter ends and drops CUPS's answer, so a job the
// server refuses (its queue removed, or not accepting jobs) would vanish without a word.
// CUPS keeps the status of the thread's last request; it is read from the library that
// Qt's print support has loaded (none loaded: the job did not go through CUPS).
bool spoolerRefusedLastJob() {
    void *cups = ::dlopen("libcups.so.2", RTLD_NOW | RTLD_NOLOAD);
    if (!cups)
        return false;
    auto lastError = reinterpret_cast<int (*)()>(::dlsym(cups, "cupsLastError"));
    // IPP status codes from 0x0400 up are the client's and the server's errors.
    const bool refused = lastError && lastError() >= 0x0400;
    ::dlclose(cups);
    return refused;
}

// A print server that takes connections but never answers (stopped, or wedged) would hold
// the window inside libcups for as long as it sleeps: Qt asks it without a time-out. So
// before Qt asks, one request goes to the same server on a connection of our own with a
// time-out, and the connection that libcups keeps for Qt's requests on this thread gets
// the same time-out, which turns a server that falls silent later into a failed request.
// A server that is not there at all refuses the connection at once, and Qt then finds no
// printer by itself.
constexpr double PrintServerPatience = 2.0; // seconds without a byte from the server

bool printServerSilent() {
    static void *const cups = ::dlopen("libcups.so.2", RTLD_NOW);
    if (!cups)
        return false; // no CUPS, so Qt waits on no server either
    using Http = void;
    using GiveUp = int (*)(Http *, void *);
    auto server = reinterpret_cast<const char *(*)()>(::dlsym(cups, "cupsServer"));
    auto port = reinterpret_cast<int (*)()>(::dlsym(cups, "ippPort"));
    auto encryption = reinterpret_cast<int (*)()>(::dlsym(cups, "cupsEncryption"));
    auto connect =
        reinterpret_cast<Http *(*)(const char *, int, void *, int, int, int, int, int *)>(
            ::dlsym(cups, "httpConnect2"));
    auto setTimeout =
        reinterpret_cast<void (*)(Http *, double, GiveUp, void *)>(::dlsym(cups, "httpSetTimeout"));
    auto newRequest = reinterpret_cast<void *(*)(int)>(::dlsym(cups, "ippNewRequest"));
    auto doRequest =
        reinterpret_cast<void *(*)(Http *, void *, const char *)>(::dlsym(cups, "cupsDoRequest"));
    auto deleteIpp = reinterpret_cast<void (*)(void *)>(::dlsym(cups, "ippDelete"));
    auto close = reinterpret_cast<void (*)(Http *)>(::dlsym(cups, "httpClose"));
    // The connection libcups makes for requests without one of their own (Qt's).
    auto sharedConnection = reinterpret_cast<Http *(*)()>(::dlsym(cups, "_cupsConnect"));
    // Called when a wait runs out; answering 0 gives the request up.
    const GiveUp gaveUp = [](Http *, void *flag) {
        if (flag)
            *static_cast<bool *>(flag) = true;
        return 0;
    };
    bool silent = false;
    if (server && port && encryption && connect && setTimeout && newRequest && doRequest &&
        deleteIpp && close) {
        const int connectMs = int(PrintServerPatience * 1000);
        if (Http *http = connect(server(), port(), nullptr, 0 /* any family */, encryption(),
                                 1 /* blocking */, connectMs, nullptr)) {
            setTimeout(http, PrintServerPatience, gaveUp, &silent);
            constexpr int CupsGetDefault = 0x4001;
            if (void *answer = doRequest(http, newRequest(CupsGetDefault), "/"))
                deleteIpp(answer);
            close(http);
        }
        if (!silent && sharedConnection)
            if (Http *shared = sharedConnection())
                setTimeout(shared, PrintServerPatience, gaveUp, nullptr);
    }
    // Left loaded: unloading it would drop the shared connection and its time-out.
    return silent;
}
} // namespace

// The print module, loaded at the first print: beside the program in the build folder,
// where it is installed relative to the program's folder otherwise. A program that links
// the module (the tests) takes its entry point directly.
extern "C" forms::PrintDevice *pokrmak_new_print_device() __attribute__((weak));

namespace {
void *loadPrintModule(QByteArray *tried) {
    const QString folder = QCoreApplication::applicationDirPath();
    for (const QString &dir : {folder, folder + QStringLiteral("/" POKRMAK_MODULE_FROM_PROGRAM)}) {
        *tried = QFile::encodeName(QDir::cleanPath(dir + QStringLiteral("/pokrmak-print.so")));
        if (QFileInfo::exists(QFile::decodeName(*tried)))
            return ::dlopen(tried->constData(), RTLD_NOW | RTLD_LOCAL);
    }
    return nullptr;
}

std::unique_ptr<PrintDevice> newPrintDevice() {
    auto make = pokrmak_new_print_device;
    if (!make) {
        static QByteArray path;
        static void *const module = loadPrintModule(&path);
        if (module)
            make = reinterpret_cast<decltype(make)>(::dlsym(module, "pokrmak_new_print_device"));
        if (!make)
            throw EPrinter(FormatMessage("Printing is not available: %s cannot be loaded",
                                         path.constData()));
    }
    return std::unique_ptr<PrintDevice>(make());
}

// Deletes a component together with the widget of the window that owns it.
class ComponentHolder : public QObject {
  public:
    ComponentHolder(QObject *owner, TObject *component) : QObject(owner), component_(component) {}
    ~ComponentHolder() override { delete component_; }

  private:
    TObject *component_;
};
} // namespace

struct TPrinter::State {
    std::unique_ptr<PrintDevice> device = newPrintDevice();
    QPainter canvas;
    QString resolvedDefault; // the default printer the device was last set to
    bool chosen = false;     // a confirmed dialog has picked the printer
    bool toFile = false;     // the jobs go to a PDF file, past any print server
    // Points beyond Qt's margins at each edge up to the printable area's (turned pages).
    QMarginsF beyondMargins;
    // The printable area's top-left corner in the painter's device pixels.
    QPoint PrintableOrigin() const;
};

// ---------------------------------------------------------------------------------------
// TPrinter

TPrinter *Printer() {
    return Application->Printer();
}

TPrinter::TPrinter() : d_(new State) {}

TPrinter::~TPrinter() {
    if (d_->canvas.isActive())
        d_->canvas.end();
    delete d_;
}

AnsiString TPrinter::PrinterName() {
    if (!d_->chosen) {
        // Queues without a default are common (CUPS without lpoptions -d): the first one
        // the server lists stands in for it, and the dialog offers the others.
        QString fallback = d_->device->DefaultPrinterName();
        if (fallback.isEmpty()) {
            const QStringList names = d_->device->PrinterNames();
            if (names.isEmpty())
                throw EPrinter("There is no default printer currently selected");
            fallback = names.first();
        }
        if (d_->resolvedDefault != fallback) {
            d_->device->SetPrinterName(fallback);
            d_->resolvedDefault = fallback;
            UsePrintableArea();
        }
    }
    return fromQt(d_->device->PrinterName());
}

void TPrinter::UsePrintableArea() {
    d_->beyondMargins = d_->device->UsePrintableArea();
}

QPoint TPrinter::State::PrintableOrigin() const {
    const QPaintDevice &paper = device->Paper();
    return QPoint(int(std::lround(beyondMargins.left() * paper.logicalDpiX() / 72.0)),
                  int(std::lround(beyondMargins.top() * paper.logicalDpiY() / 72.0)));
}

int TPrinter::Copies() const {
    return d_->device->Copies();
}

void TPrinter::SetCopies(int copies) {
    d_->device->SetCopies(copies);
    if (d_->device->Copies() != copies)
        throw EPrinter("Operation not supported on selected printer");
}

void TPrinter::SetOutputFile(const AnsiString &FileName) {
    d_->device->SetOutputFile(toQt(FileName));
    d_->chosen = d_->toFile = true;
    UsePrintableArea();
}

void TPrinter::BeginDoc() {
    if (!d_->toFile && printServerSilent())
        throw EPrinter("Printer selected is not valid");
    PrinterName();
    if (!d_->canvas.begin(&d_->device->Paper()))
        throw EPrinter("Printer selected is not valid");
}

void TPrinter::EndDoc() {
    if (!d_->canvas.isActive())
        return;
    d_->canvas.end();
    if (!d_->toFile && spoolerRefusedLastJob())
        throw EPrinter("Printer selected is not valid");
}

void TPrinter::Abort() {
    if (!d_->canvas.isActive())
        return;
    d_->device->Abort();
    d_->canvas.end();
}

int TPrinter::PageWidth() const {
    const QMarginsF &extra = d_->beyondMargins;
    return d_->device->Paper().width() -
           int(std::lround((extra.left() + extra.right()) * XPixelsPerInch() / 72.0));
}
int TPrinter::PageHeight() const {
    const QMarginsF &extra = d_->beyondMargins;
    return d_->device->Paper().height() -
           int(std::lround((extra.top() + extra.bottom()) * YPixelsPerInch() / 72.0));
}
int TPrinter::XPixelsPerInch() const {
    return d_->device->Paper().logicalDpiX();
}
int TPrinter::YPixelsPerInch() const {
    return d_->device->Paper().logicalDpiY();
}

// ---------------------------------------------------------------------------------------
// A window on paper

void TPrinter::PrintForm(TForm &form) {
    TPrinter &printer = *this;
    QWidget *window = form.Widget();
    const QSize size = window->size();

    // Recorded, not rasterised: the page gets the texts as text at the printer's own
    // resolution instead of a stretched screen bitmap. Recorded before the job starts,
    // because Qt cannot take back a CUPS job once begun: a failure here prints nothing.
    QPicture picture;
    {
        PrintColors paper(window, form.Color());
        QPainter recorder(&picture);
        window->render(&recorder, QPoint(), QRegion(QRect(QPoint(), size)),
                       QWidget::DrawWindowBackground | QWidget::DrawChildren);
    }

    printer.BeginDoc();
    try {
        QPainter &canvas = printer.d_->canvas;
        const double formDpiX = window->logicalDpiX(), formDpiY = window->logicalDpiY();
        const int width = int(std::lround(size.width() * printer.XPixelsPerInch() / formDpiX));
        const int height = int(std::lround(size.height() * printer.YPixelsPerInch() / formDpiY));
        // A picture replays scaled by the device's resolution over its own; the rest of
        // the way to whole printer pixels is ours.
        const double replayX = double(canvas.device()->logicalDpiX()) / picture.logicalDpiX();
        const double replayY = double(canvas.device()->logicalDpiY()) / picture.logicalDpiY();
        canvas.save();
        canvas.translate(printer.d_->PrintableOrigin());
        canvas.setClipRect(QRect(0, 0, width, height));
        canvas.scale(width / (size.width() * replayX), height / (size.height() * replayY));
        canvas.drawPicture(0, 0, picture);
        canvas.restore();
        printer.EndDoc();
    } catch (...) {
        printer.Abort();
        throw;
    }
}

// ---------------------------------------------------------------------------------------
// TPrintDialog

TPrintDialog::TPrintDialog(TWinControl *owner, AnsiString name) : name_(std::move(name)) {
    auto *holder = new ComponentHolder(owner->Widget(), this);
    holder->setObjectName(QString::fromLatin1(name_.c_str()));
}

TPrintDialog::~TPrintDialog() = default;

bool TPrintDialog::Execute() {
    // Before the printer is made: making it asks the print server for its default printer.
    const TPrinter *made = Application->printer_.get();
    if (!(made && made->d_->toFile) && printServerSilent())
        throw EPrinter(made && made->d_->chosen ? "Printer selected is not valid"
                                                : "There is no default printer currently selected");
    TPrinter &printer = *Printer();
    printer.PrinterName(); // no printer: the failure, and no dialog

    PrintDevice &device = *printer.d_->device;
    device.KeepSettings();
    bool accepted = false;
    int copies = 1;
    if (Application->PrintDialogRunner) {
        accepted = Application->PrintDialogRunner(printer);
        copies = device.Copies();
    } else {
        const std::unique_ptr<QDialog> dialog(device.NewDialog());
        dialog->setObjectName(QString::fromLatin1(name_.c_str()));
        QObject::connect(dialog.get(), &QDialog::accepted, dialog.get(), [&] {
            // The count the user set, so that recording it on the printer can be checked.
            copies = device.DialogCopies(*dialog);
            accepted = true;
        });
        ModalSession session(*dialog);
        dialog->show();
        device.KeepWholeDocument(*dialog);
        if (auto *printers = dialog->findChild<QComboBox *>(QStringLiteral("printers")))
            QObject::connect(printers, &QComboBox::currentIndexChanged, dialog.get(),
                             [&device, &dialog] { device.KeepWholeDocument(*dialog); });
        dialog->activateWindow();
        session.Run([&dialog] { return !dialog->isVisible(); }, [&dialog] { dialog->reject(); });
    }
    if (!accepted) {
        // A cancelled dialog changes nothing.
        device.RestoreSettings();
        return false;
    }
    printer.d_->chosen = true;
    printer.UsePrintableArea();
    printer.SetCopies(copies);
    return true;
}
