#pragma once
// The framework's one way of showing a Qt dialog modally (message boxes, the print
// dialog): through the application's own loop, with every other window disabled, and the
// activation handed back afterwards. Only the framework's own sources include this.

#include <functional>

class QDialog;
class QWidget;

namespace forms {
// Shows the dialog application-modal and runs the loop until it is hidden; the quit
// request rejects it. `shown` runs once the dialog is on screen.
void RunDialog(QDialog &dialog, const std::function<void()> &shown = {});
// Makes the window stay above the window that shows it (the innermost modal window, else
// the main window): transient-for on X11, the parent on Wayland. Call before showing.
void AttachToOwner(QWidget *window);
// Gives the activation back to the window that had it, at once: the window system answers
// later, and a modal window that ends meanwhile must see where the activation went.
void HandActivationBack(QWidget *window);
} // namespace forms
