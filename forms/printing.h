// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Printing: the application's printer object and the system's print dialog.
//
// The printer remembers what the user chose in the last confirmed dialog (printer, its
// settings, copies) for as long as the application object lives, and every later dialog
// starts from it. Until a dialog has been confirmed the current printer is the system's
// default printer, or the first printer it lists when it names no default.

#include "forms.h"

class TPrinter : public TObject {
  public:
    TPrinter(const TPrinter &) = delete;
    TPrinter &operator=(const TPrinter &) = delete;
    ~TPrinter() override;

    // The name of the current printer: the one a confirmed dialog chose, else the system's
    // default, else the first printer the system lists. Raises EPrinter "There is no
    // default printer currently selected" when there is no printer at all.
    AnsiString PrinterName();

    int Copies() const;
    // Raises EPrinter "Operation not supported on selected printer" when the printer does
    // not keep the count.
    void SetCopies(int copies);

    // Starts a job on the current printer; raises EPrinter "Printer selected is not valid"
    // when its drawing context cannot be opened.
    void BeginDoc();
    // Ends the page and hands the job to the spooler.
    void EndDoc();
    // Ends the job after a failure. Qt's CUPS engine cannot withdraw a job once begun, so
    // whatever was drawn may still go out: prepare anything that can fail before BeginDoc.
    void Abort();

    // The printable area in printer pixels, and the printer's pixels per inch.
    int PageWidth() const;
    int PageHeight() const;
    int XPixelsPerInch() const;
    int YPixelsPerInch() const;

    // Jobs go to a PDF file of this name instead of a printer, which then counts as chosen
    // (tests, which need no print server so).
    void SetOutputFile(const AnsiString &FileName);

  private:
    friend class TApplication;
    friend class TPrintDialog;
    friend class TForm;
    TPrinter();
    // TForm::Print: the window's client area as it looks, scaled by the printer's
    // resolution over the screen's, onto one page.
    void PrintForm(TForm &form);
    // Margins at the printer's minimum in the page's own orientation, so the painter's
    // origin is the printable area's top-left corner whatever margins Qt carried over.
    void UsePrintableArea();

    struct State;
    State *d_;
};

// The current application's printer (TApplication::Printer).
TPrinter *Printer();

// The system's print dialog on the current printer, modal for the whole program. It offers
// no printing to a file and only the whole document as the range; the user picks the
// printer, its properties and the number of copies.
class TPrintDialog : public TObject {
  public:
    // A component of a window: no place on screen, destroyed with its owner.
    TPrintDialog(TWinControl *owner, AnsiString name);
    TPrintDialog(const TPrintDialog &) = delete;
    TPrintDialog &operator=(const TPrintDialog &) = delete;

    const AnsiString &Name() const { return name_; }
    // Shows the dialog (through the application's PrintDialogRunner when it has one) and
    // waits; true when the user confirmed it, after which the choices are the current
    // printer's; a cancelled dialog leaves the printer as it was. Raises EPrinter when there is no
    // current printer, before anything is shown.
    bool Execute();

  private:
    ~TPrintDialog() override; // only its owner deletes it
    AnsiString name_;
};

// A print dialog in a window's description: component(FIELD(PrintDialog1)).
template <class F> ControlEntry<F> component(Named<F, TPrintDialog> where) {
    return {[where](F &form, TWinControl *owner) {
                where.Field(form) = new TPrintDialog(owner, where.Name);
            },
            [](F &) {}};
}
