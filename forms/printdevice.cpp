// SPDX-License-Identifier: GPL-3.0-or-later
#include "printdevice.h"

#include <QMarginsF>
#include <QPrintDialog>
#include <QPrintEngine>
#include <QPrinter>
#include <QPrinterInfo>
#include <QSpinBox>

#include <optional>

namespace {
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
    QPaintDevice &Paper() override { return device_; }
    QString DefaultPrinterName() override { return QPrinterInfo::defaultPrinterName(); }
    QStringList PrinterNames() override { return QPrinterInfo::availablePrinterNames(); }
    QString PrinterName() override { return device_.printerName(); }
    void SetPrinterName(const QString &name) override { device_.setPrinterName(name); }
    int Copies() override { return device_.copyCount(); }
    void SetCopies(int copies) override { device_.setCopyCount(copies); }

    void SetOutputFile(const QString &fileName) override {
        device_.setOutputFormat(QPrinter::PdfFormat);
        device_.setOutputFileName(fileName);
    }

    QMarginsF UsePrintableArea() override {
        device_.setFullPage(false);
        const QPageLayout layout = device_.pageLayout();
        device_.setPageMargins(layout.minimumMargins(), layout.units());
        // Qt keeps the upright page's minimum margins on a turned page and will not take
        // any below them, so the turned page's margins are made up for by a shift of our
        // own (a quarter turn makes the upright bottom the left edge).
        if (layout.orientation() != QPageLayout::Landscape)
            return {};
        const QMarginsF upright = device_.pageLayout().marginsPoints();
        const QMarginsF turned(upright.bottom(), upright.left(), upright.top(), upright.right());
        return turned - upright;
    }

    void Abort() override { device_.abort(); }
    void KeepSettings() override { kept_.emplace(device_); }
    void RestoreSettings() override {
        if (kept_)
            kept_->restore(device_);
    }

    QDialog *NewDialog() override {
        auto *dialog = new QPrintDialog(&device_);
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
        return box ? box->value() : device_.copyCount();
    }

  private:
    QPrinter device_{QPrinter::HighResolution};
    std::optional<DeviceSettings> kept_;
};
} // namespace

extern "C" __attribute__((visibility("default"))) forms::PrintDevice *pokrmak_new_print_device() {
    return new Device;
}
