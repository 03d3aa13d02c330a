// SPDX-License-Identifier: GPL-3.0-or-later
#include "printdevice.h"

#include <QMarginsF>
#include <QPrintDialog>
#include <QPrintEngine>
#include <QPrinter>
#include <QPrinterInfo>
#include <QSpinBox>

#include <cups/cups.h>

#include <optional>

// The connection libcups opens for the requests of this thread that name none (all of
// Qt's). Not in libcups' headers, but exported by every libcups 2; weak, so that a libcups
// without it leaves the requests to wait as libcups waits by itself.
extern "C" http_t *_cupsConnect(void) __attribute__((weak));

namespace {
// libcups tells us of a request left unanswered each time its wait runs out; answering 0
// gives the request up.
int waitOn(http_t *http, void *waiter) {
    return static_cast<forms::ServerWaiter *>(waiter)->Waiting(httpGetFd(http)) ? 1 : 0;
}

// What the print dialog changes on the device as the user picks a printer and its
// properties.
class DeviceSettings {
  public:
    explicit DeviceSettings(QPrinter &device)
        : printer_(device.printerName()), layout_(device.pageLayout()), copies_(device.copyCount()),
          collate_(device.collateCopies()), duplex_(device.duplex()), color_(device.colorMode()),
          order_(device.pageOrder()), source_(device.paperSource()),
          resolution_(device.resolution()),
          cupsOptions_(device.printEngine()->property(CupsOptions)) {}

    void restore(QPrinter &device) const {
        // The printer first: choosing one resets its page and options to its own defaults.
        if (device.printerName() != printer_)
            device.setPrinterName(printer_);
        device.setCopyCount(copies_);
        device.setCollateCopies(collate_);
        device.setDuplex(duplex_);
        device.setColorMode(color_);
        device.setPageOrder(order_);
        device.setPaperSource(source_);
        device.setResolution(resolution_);
        device.printEngine()->setProperty(CupsOptions, cupsOptions_);
        device.setPageLayout(layout_);
    }

  private:
    // The print engine's key for the CUPS options the properties dialog sets.
    static constexpr auto CupsOptions = QPrintEngine::PrintEnginePropertyKey(0xfe00);
    QString printer_;
    QPageLayout layout_;
    int copies_;
    bool collate_;
    QPrinter::DuplexMode duplex_;
    QPrinter::ColorMode color_;
    QPrinter::PageOrder order_;
    QPrinter::PaperSource source_;
    int resolution_;
    QVariant cupsOptions_;
};

class Device final : public forms::PrintDevice {
  public:
    void WaitThrough(forms::ServerWaiter *waiter) override {
        http_t *http = _cupsConnect ? _cupsConnect() : nullptr;
        if (!http)
            return; // no server to wait on: every request fails at once
        if (waiter)
            httpSetTimeout(http, forms::ServerSilentAfter, waitOn, waiter);
        else
            httpSetTimeout(http, UnhookedWait, nullptr, nullptr);
    }

    void DropServerConnection() override {
        // Shut, not closed: libcups sees a connection the server has closed and opens a
        // new one at the next request.
        if (http_t *http = _cupsConnect ? _cupsConnect() : nullptr) {
            httpSetTimeout(http, UnhookedWait, nullptr, nullptr);
            httpShutdown(http);
        }
    }

    bool SpoolerRefusedLastJob() override {
        // libcups keeps the status of the thread's last request; IPP status codes from
        // 0x0400 up are the client's and the server's errors.
        return cupsLastError() >= IPP_STATUS_ERROR_BAD_REQUEST;
    }

    QPaintDevice &Paper() override { return device(); }
    QString DefaultPrinterName() override { return QPrinterInfo::defaultPrinterName(); }
    QStringList PrinterNames() override { return QPrinterInfo::availablePrinterNames(); }
    QString PrinterName() override { return device().printerName(); }
    void SetPrinterName(const QString &name) override { device().setPrinterName(name); }
    int Copies() override { return device().copyCount(); }
    void SetCopies(int copies) override { device().setCopyCount(copies); }

    void SetOutputFile(const QString &fileName) override {
        device().setOutputFormat(QPrinter::PdfFormat);
        device().setOutputFileName(fileName);
    }

    QMarginsF UsePrintableArea() override {
        QPrinter &printer = device();
        printer.setFullPage(false);
        const QPageLayout layout = printer.pageLayout();
        printer.setPageMargins(layout.minimumMargins(), layout.units());
        // Qt keeps the upright page's minimum margins on a turned page and will not take
        // any below them, so the turned page's margins are made up for by a shift of our
        // own (a quarter turn makes the upright bottom the left edge).
        if (layout.orientation() != QPageLayout::Landscape)
            return {};
        const QMarginsF upright = printer.pageLayout().marginsPoints();
        const QMarginsF turned(upright.bottom(), upright.left(), upright.top(), upright.right());
        return turned - upright;
    }

    void Abort() override { device().abort(); }
    void KeepSettings() override { kept_.emplace(device()); }
    void RestoreSettings() override {
        if (kept_)
            kept_->restore(device());
    }

    QDialog *NewDialog() override {
        auto *dialog = new QPrintDialog(&device());
        // Once, before the dialog is first shown: Qt ignores or mangles later changes.
        dialog->setOptions(QAbstractPrintDialog::PrintShowPageSize);
        dialog->setPrintRange(QAbstractPrintDialog::AllPages);
        return dialog;
    }

    // Qt offers page ranges and odd/even page sets on CUPS queues even with PrintPageRange
    // off, since the server can pick pages; on a one-page document any choice but the
    // whole of it would print nothing.
    void KeepWholeDocument(QDialog &dialog) override {
        for (const char *name : {"printRange", "pagesRadioButton", "pageSetCombo"})
            if (auto *w = dialog.findChild<QWidget *>(QLatin1String(name)))
                w->setEnabled(false);
    }

    int DialogCopies(QDialog &dialog) override {
        auto *box = dialog.findChild<QSpinBox *>(QStringLiteral("copies"));
        return box ? box->value() : device().copyCount();
    }

  private:
    // libcups' own wait on a connection without a time-out.
    static constexpr double UnhookedWait = 60.0; // seconds

    // Made at its first use: making it asks the print server for its default printer.
    QPrinter &device() {
        if (!device_)
            device_.emplace(QPrinter::HighResolution);
        return *device_;
    }

    std::optional<QPrinter> device_;
    std::optional<DeviceSettings> kept_;
};
} // namespace

extern "C" __attribute__((visibility("default"))) forms::PrintDevice *pokrmak_new_print_device() {
    return new Device;
}
