// SPDX-License-Identifier: GPL-3.0-or-later
#include "printing.h"

#include "modal.h"
#include "qtbridge.h"
#include "widgets.h"

#include "printdevice.h"
#include "serverwait.h"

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
    ServerWait wait(*d_->device);
    bool begun = false;
    try {
        PrinterName();
        begun = d_->canvas.begin(&d_->device->Paper());
    } catch (const EPrinter &) {
        // Without the server's answers Qt finds no printer: that is not what went wrong.
        if (!wait.GaveUp())
            throw;
    }
    if (wait.GaveUp())
        Abort();
    wait.Report();
    if (!begun)
        throw EPrinter("Printer selected is not valid");
}

void TPrinter::EndDoc() {
    if (!d_->canvas.isActive())
        return;
    ServerWait wait(*d_->device);
    d_->canvas.end();
    wait.Report();
    if (!d_->toFile && d_->device->SpoolerRefusedLastJob())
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

    try {
        printer.BeginDoc();
    } catch (const WaitGivenUp &) {
        return; // the person gave the wait for the print server up: nothing to print
    }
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
    } catch (const WaitGivenUp &) {
        printer.Abort();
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
    TPrinter &printer = *Printer();
    PrintDevice &device = *printer.d_->device;
    // Everything the dialog asks of the print server, from the default printer on to the
    // printer the user picks and the job's settings as the dialog is confirmed.
    ServerWait wait(device);
    bool accepted = false, kept = false;
    int copies = 1;
    try {
        printer.PrinterName(); // no printer: the failure, and no dialog
        device.KeepSettings();
        kept = true;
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
            if (!wait.GaveUp()) {
                ModalSession session(*dialog);
                dialog->show();
                device.KeepWholeDocument(*dialog);
                if (auto *printers = dialog->findChild<QComboBox *>(QStringLiteral("printers")))
                    QObject::connect(printers, &QComboBox::currentIndexChanged, dialog.get(),
                                     [&device, &dialog] { device.KeepWholeDocument(*dialog); });
                dialog->activateWindow();
                // A wait given up in the dialog ends it.
                session.Run([&] { return !dialog->isVisible() || wait.GaveUp(); },
                            [&dialog] { dialog->reject(); });
            }
        }
    } catch (const EPrinter &) {
        // Without the server's answers Qt finds no printer: that is not what went wrong.
        if (!wait.GaveUp())
            throw;
    }
    if (!accepted || wait.GaveUp()) {
        // A cancelled dialog changes nothing.
        if (kept)
            device.RestoreSettings();
        try {
            wait.Report();
        } catch (const WaitGivenUp &) {
            // The person gave the wait up: as a cancelled dialog.
        }
        return false;
    }
    printer.d_->chosen = true;
    printer.UsePrintableArea();
    printer.SetCopies(copies);
    return true;
}
