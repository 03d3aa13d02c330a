// SPDX-License-Identifier: GPL-3.0-or-later
// The failure path: an exception no handler caught, reported in the failure box, and the
// guard that keeps every exception out of Qt.
#include "forms.h"

#include "failure.h"
#include "messagebox.h"

#include <QApplication>

#include <exception>
#include <new>

namespace forms {
namespace {
// Qt must never see an exception leave an event handler: anything that slips past the
// handlers' own guards ends here and is reported like any other failure.
class GuardedApplication : public QApplication {
  public:
    using QApplication::QApplication;
    bool notify(QObject *receiver, QEvent *event) override {
        try {
            return QApplication::notify(receiver, event);
        } catch (...) {
            if (Application)
                Application->HandleException(nullptr);
            return false;
        }
    }
};
} // namespace

QApplication *NewGuardedApplication(int &argc, char **argv) {
    return new GuardedApplication(argc, argv);
}
} // namespace forms

using namespace forms;

void TApplication::HandleException(TObject *) {
    AnsiString message;
    try {
        throw;
    } catch (const Exception &e) {
        message = e.Message;
    } catch (const std::bad_alloc &) {
        message = "Out of memory";
    } catch (const std::exception &e) {
        message = Utf8ToAnsi(e.what());
    } catch (...) {
        message = "Unknown failure";
    }
    ShowException(message);
}

void TApplication::ShowException(const AnsiString &message) {
    RunMessageBox(QMessageBox::Critical, "FailureBox", title_, FailureText(message));
}

AnsiString FailureText(const AnsiString &message) {
    if (!message.empty() && static_cast<unsigned char>(message.back()) > '.')
        return message + '.';
    return message;
}
