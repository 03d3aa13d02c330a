// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Windows and the application object: creation, modal showing, closing, the quit request,
// the report of failures that no handler catches, and message boxes. Their sources:
// form.cpp, application.cpp, failure.cpp, messagebox.cpp; the templates in createform.h.

#include "controls.h"

#include <functional>
#include <memory>
#include <vector>

class TApplication;
class TPrinter;
template <class F> struct FormLayout;

enum TModalResult : int { mrNone = 0, mrOk = 1, mrCancel = 2 };

enum class TBorderStyle {
    Single, // fixed size; system menu, minimise and close box, no maximise
    Dialog, // fixed size; close box only
};

class TForm : public TWinControl {
  public:
    TForm();
    ~TForm() override;

    // Shows the window and runs its modal loop until it is closed; raises
    // EInvalidOperation when the window is visible, disabled or modal already.
    int ShowModal();
    // On a modal window only records mrCancel; on the main window asks the application to
    // quit; on any other window hides it.
    void Close();
    // Shows the window without a modal loop (the main window).
    void Show();
    void Hide();

    int ModalResult() const { return modalResult_; }
    bool Modal() const;

    // Windows are enabled or disabled as a whole while a modal window is over them; input
    // to a disabled window is blocked.
    void SetEnabled(bool enabled) override;
    bool FormEnabled() const { return Enabled(); }

    TColor Color() const { return color_; }
    void SetColor(TColor color);
    TColor BackgroundColor() const override { return color_; }

    // Prints the window's client area as it looks, scaled by the printer's resolution
    // over the screen's, onto one page of the current printer.
    void Print();

    TNotifyEvent OnCreate;
    TNotifyEvent OnShow;

    // Screen readers get the window's shown text as its description.
    bool ReadAsText() const { return readAsText_; }
    // Tells a screen reader what an action did that the focus does not show (a name added
    // to a list while the focus stays in the entry); nothing shows on the screen.
    void Announce(const AnsiString &text);

    // Builds the window from its description; used by TApplication::CreateForm.
    template <class F> void Build(const FormLayout<F> &layout);

    QWidget *ClientWidget() const override { return StandInOrWidget(); }

  protected:
    void CaptionChanged() override;

  private:
    friend class TControl;
    friend class TApplication;
    // Lets go of the controls and every widget inside the window, keeping the window
    // itself: for a hidden window the program can no longer reach.
    void ReleaseContents();
    void MakeDeferredWidgets();
    void SetName(const AnsiString &name);
    void BuildWindow(const AnsiString &name, const AnsiString &caption, int clientWidth,
                     int clientHeight, TColor color, TBorderStyle border, const TFontDef &font,
                     const char *icon);
    void PlaceOnDesktop();

    TColor color_ = clBtnFace;
    int modalResult_ = mrNone;
    bool placed_ = false;
    bool readAsText_ = false;
    // Controls whose widgets wait for the window to be first needed, in the order made.
    std::vector<TControl *> deferredControls_;
};

class TApplication : public TObject {
  public:
    TApplication();
    ~TApplication() override; // destroys every window it owns

    void Initialize() {}
    const AnsiString &Title() const { return title_; }
    void SetTitle(const AnsiString &title);
    TForm *MainForm() const { return mainForm_; }

    // Makes a new window of class F: points the reference at it first, then builds it and
    // runs its creation handler. A failure of the creation handler goes to the failure
    // box; any other failure while building clears the reference and passes on.
    template <class F> void CreateForm(F *&reference);

    // Shows the main window and dispatches events until the quit request arrives.
    void Run();
    // Posts the quit request; every loop ends once it has been received.
    void Terminate();
    bool Terminated() const { return terminated_; }

    // Reports the exception being handled (call from a catch block) in the failure box.
    void HandleException(TObject *Sender);
    void ShowException(const AnsiString &message);

    // Runs events until done() holds, checking after each dispatched batch: the main
    // window's loop (a modal window, box or dialog runs a loop of its own).
    void RunLoop(const std::function<bool()> &done);
    // Called whenever a loop is about to wait for input; a scripted user for tests.
    std::function<void()> OnIdle;

    const std::vector<std::unique_ptr<TForm>> &Forms() const { return forms_; }

    // The application's printer, made on first use; a new application object starts with
    // a new one, as a new process would.
    TPrinter *Printer();
    // Shows the print dialog of TPrintDialog::Execute and answers whether the user
    // confirmed it, leaving the choices on the printer. Empty: the system's print dialog.
    // Tests put their own in.
    std::function<bool(TPrinter &printer)> PrintDialogRunner;

  private:
    friend class TPrintDialog;
    void Adopt(std::unique_ptr<TForm> form);
    // A window whose reference CreateForm has pointed at a new one: the program reaches it
    // no more. It lives to the end, as every window does, but once hidden it is emptied
    // (ReleaseContents) at the top of the main loop, where none of its code can be running.
    void Supersede(TForm *previous);
    void ReleaseSuperseded();

    AnsiString title_;
    TForm *mainForm_ = nullptr;
    bool terminated_ = false;
    bool idlePosted_ = false;
    int generation_;
    struct Idle; // the hook into Qt's event dispatcher behind OnIdle
    std::unique_ptr<Idle> idle_;
    std::vector<std::unique_ptr<TForm>> forms_;
    std::vector<TForm *> superseded_; // not yet emptied
    std::unique_ptr<TPrinter> printer_;
};

// The one application object of the process.
extern TApplication *Application;

// Sets up the platform for a process: Qt's application object, fonts, translations and
// the TApplication in Application. main() and tests make one.
class TPlatform {
  public:
    TPlatform(int &argc, char **argv);
    ~TPlatform();
    // A new application object in place of the old one (tests: a fresh start each time).
    static void ResetApplication();
};

// The text of the failure box for a message: a full stop is added unless the message is
// empty or ends in a character whose code is at most that of the full stop.
AnsiString FailureText(const AnsiString &message);

// The kinds of message box the platform has, each with its title, icon and buttons.
enum class TMessageKind {
    Information,  // "Information", the information icon, "OK"
    Warning,      // "Warning", the warning icon, "OK"
    Error,        // "Error", the error icon, "OK"
    Confirmation, // "Confirm", the question icon, "Yes" and "No"
};

// A modal message box of the kind, centred on the screen, with the message (a CR starts a
// new line). Answers whether the user said "Yes": true too when "OK" ended the box, false
// for "No" and for a question closed by its close box or Escape.
bool MessageBox(TMessageKind kind, const AnsiString &message);

// The warning box: MessageBox(TMessageKind::Warning, message).
void WarningBox(const AnsiString &message);

// Making a window from its layout: TApplication::CreateForm and TForm::Build.
#include "createform.h"
