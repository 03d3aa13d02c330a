// SPDX-License-Identifier: GPL-3.0-or-later
// Message boxes: the kinds a window opens, centred and run in a modal session.
#include "messagebox.h"

#include "desktopframe.h"
#include "forms.h"
#include "modal.h"
#include "qtbridge.h"

#include <QAbstractButton>
#include <QPushButton>

namespace forms {
namespace {
QString displayText(const AnsiString &message) {
    QString t = toQt(message);
    // Pairs go first: "a\r\nb\rc" becomes three lines. Replacing single returns first would turn
    // each pair into two line breaks.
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
} // namespace

bool RunMessageBox(QMessageBox::Icon icon, const char *name, const AnsiString &title,
                   const AnsiString &message, bool asks) {
    CentredMessageBox box(icon, toQt(title), displayText(message), QMessageBox::NoButton);
    QAbstractButton *first = asks ? box.addButton(QStringLiteral("Yes"), QMessageBox::YesRole)
                                  : box.addButton(QStringLiteral("OK"), QMessageBox::AcceptRole);
    // Escape or closing the window then counts as "No", so a question is never agreed to by
    // dismissing it.
    if (asks)
        box.setEscapeButton(box.addButton(QStringLiteral("No"), QMessageBox::NoRole));
    box.setObjectName(QLatin1String(name));
    // The session comes after the box, so it ends before the box is destroyed, and before show(),
    // because it sets the window's owner and modality.
    ModalSession session(box);
    box.show();
    box.activateWindow();
    // A click on a button hides the box, which ends the loop. When the application terminates,
    // reject() hides it with no button clicked, so the answer is false.
    session.Run([&box] { return !box.isVisible(); }, [&box] { box.reject(); });
    return box.clickedButton() == first;
}
} // namespace forms

using namespace forms;

bool MessageBox(TMessageKind kind, const AnsiString &message) {
    switch (kind) {
    case TMessageKind::Information:
        return RunMessageBox(QMessageBox::Information, "InformationBox", "Information", message);
    case TMessageKind::Warning:
        return RunMessageBox(QMessageBox::Warning, "WarningBox", "Warning", message);
    case TMessageKind::Error:
        return RunMessageBox(QMessageBox::Critical, "ErrorBox", "Error", message);
    case TMessageKind::Confirmation:
        return RunMessageBox(QMessageBox::Question, "ConfirmationBox", "Confirm", message, true);
    }
    // Reached only by a value that no case names: no box is shown.
    return false;
}

// The answer is dropped, as a warning has only "OK".
void WarningBox(const AnsiString &message) {
    MessageBox(TMessageKind::Warning, message);
}
