#include "edit.h"

#include "codepage.h"
#include "qtbridge.h"

#include <QLineEdit>
#include <QValidator>

#include <limits>

namespace {
// Turns away any character the code page cannot hold, typed or pasted, so that what the
// entry shows is exactly what goes into the list and the file.
class CodePageValidator : public QValidator {
  public:
    using QValidator::QValidator;
    State validate(QString &input, int &) const override {
        for (char32_t ch : input.toUcs4())
            if (cp1250::fromUnicode(ch) < 0 || ch == 0)
                return Invalid;
        return Acceptable;
    }
};
} // namespace

TEdit::TEdit(TWinControl *parent, AnsiString name) : TControl(parent, std::move(name)) {
    auto *w = new QLineEdit(parent->ClientWidget());
    w->setValidator(new CodePageValidator(w));
    w->setMaxLength(std::numeric_limits<int>::max());
    QObject::connect(w, &QLineEdit::textChanged, w, [this] { Guarded(OnChange, this); });
    Attach(w);
}

AnsiString TEdit::Text() const {
    return forms::fromQt(static_cast<QLineEdit *>(Widget())->text());
}

void TEdit::SetText(const AnsiString &text) {
    static_cast<QLineEdit *>(Widget())->setText(forms::toQt(text));
}

void TEdit::SetMaxLength(int length) {
    maxLength_ = length;
    static_cast<QLineEdit *>(Widget())->setMaxLength(length > 0 ? length
                                                                : std::numeric_limits<int>::max());
}
