// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The part of printing that needs Qt's print support, built as a module of its own
// (pokrmak-print.so beside the program) and loaded at the first print: linked into the
// program, the print support's symbols alone made every start-up bind some 1,600 more.
// Only virtual calls cross into the module, so the program binds nothing of it. The module
// also holds what the program needs of CUPS itself (libcups, which Qt's CUPS support loads
// at the same moment): the wait on a print server that is slow to answer, and the spooler's
// answer to a job.

#include <QStringList>

class QDialog;
class QMarginsF;
class QPaintDevice;

namespace forms {
// Told while the print server keeps a request of this thread waiting.
class ServerWaiter {
  public:
    // The server has said nothing on connection fd for a moment (ServerSilentAfter):
    // keeps the windows going until the connection can be read or a short while has
    // passed. False gives the request up, which then fails as with a server that is away.
    virtual bool Waiting(int fd) = 0;

  protected:
    ~ServerWaiter() = default;
};

// How long a request waits for the server's first byte before its waiter is told.
inline constexpr double ServerSilentAfter = 0.1; // seconds

class PrintDevice {
  public:
    virtual ~PrintDevice() = default;

    // From now until the next call, every request of this thread that the print server
    // leaves unanswered waits through the waiter (none: as libcups waits by itself). The
    // printer is made at its first use, so that this can come first.
    virtual void WaitThrough(ServerWaiter *waiter) = 0;
    // Drops this thread's connection to the print server, and with it the waiter: the late
    // answers to requests given up waiting for must never be read as those of the next ones.
    virtual void DropServerConnection() = 0;
    // Whether the print server refused the job handed to it last (its queue removed, or
    // not accepting jobs): Qt drops that answer.
    virtual bool SpoolerRefusedLastJob() = 0;

    // The printer to draw on (a QPrinter at high resolution).
    virtual QPaintDevice &Paper() = 0;

    virtual QString DefaultPrinterName() = 0; // empty when the system names none
    virtual QStringList PrinterNames() = 0;
    virtual QString PrinterName() = 0;
    virtual void SetPrinterName(const QString &name) = 0;
    virtual int Copies() = 0;
    virtual void SetCopies(int copies) = 0;
    // Jobs go to this PDF file instead of a printer.
    virtual void SetOutputFile(const QString &fileName) = 0;
    // Margins at the printer's minimum in the page's own orientation; answers the points
    // beyond Qt's margins at each edge up to the printable area (turned pages).
    virtual QMarginsF UsePrintableArea() = 0;
    virtual void Abort() = 0;

    // What the print dialog changes on the printer, kept before it opens and put back
    // when it is cancelled.
    virtual void KeepSettings() = 0;
    virtual void RestoreSettings() = 0;

    // The system's print dialog on this printer, its options set; the caller owns it.
    virtual QDialog *NewDialog() = 0;
    // Leaves only the whole document to print (after each change of the printer).
    virtual void KeepWholeDocument(QDialog &dialog) = 0;
    // The number of copies the user set in the dialog.
    virtual int DialogCopies(QDialog &dialog) = 0;
};
} // namespace forms

// The module's one entry point.
extern "C" forms::PrintDevice *pokrmak_new_print_device();
