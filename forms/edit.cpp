// SPDX-License-Identifier: GPL-3.0-or-later
#include "edit.h"

#include "core/codepage.h"
#include "qtbridge.h"

#include <QApplication>
#include <QLineEdit>
#include <QValidator>

#include <algorithm>
#include <limits>

namespace {
// The plain letter of a character the code page cannot hold, as Windows' best-fit
// conversion has it: the base of its canonical decomposition ("è" is "e" with a grave
// accent), when the code page holds that; else 0.
char32_t plainLetter(char32_t ch) {
    if (QChar::requiresSurrogates(ch) || !QChar::isLetter(ch) ||
        QChar::decompositionTag(ch) != QChar::Canonical)
        return 0;
    const QString parts = QChar(char16_t(ch)).decomposition();
    if (parts.isEmpty() || parts[0].isSurrogate())
        return 0;
    const char32_t base = parts[0].unicode();
    if (cp1250::fromUnicode(base) >= 0)
        return base;
    return plainLetter(base); // decomposed in steps ("ǖ": "ü" and a macron)
}

// What the entry takes is exactly what goes into the list and the file: one line of text
// the code page holds. A pasted text is kept up to its first line break, as single-line
// entries do; a character the code page cannot hold becomes its plain letter where it has
// one, and is left out otherwise, the refusal signalled with the beep, so a mixed paste
// keeps the part that fits.
class CodePageValidator : public QValidator {
  public:
    using QValidator::QValidator;
    State validate(QString &input, int &pos) const override {
        // The entry never holds a line break, so any break came with the text just
        // inserted, which ends at the cursor.
        const auto isBreak = [](QChar c) { return c == u'\r' || c == u'\n'; };
        const qsizetype lineBreak =
            std::find_if(input.cbegin(), input.cend(), isBreak) - input.cbegin();
        const bool cut = lineBreak < input.size();
        if (cut) {
            const qsizetype insertedEnd = std::max<qsizetype>(pos, lineBreak);
            input.remove(lineBreak, insertedEnd - lineBreak);
            pos = int(lineBreak);
        }
        QString kept;
        kept.reserve(input.size());
        int keptPos = pos;
        bool refused = false, replaced = false;
        qsizetype at = 0;
        for (char32_t ch : input.toUcs4()) {
            const qsizetype width = QChar::requiresSurrogates(ch) ? 2 : 1;
            if (ch != 0 && cp1250::fromUnicode(ch) >= 0) {
                kept += QString::fromUcs4(&ch, 1);
            } else if (const char32_t plain = plainLetter(ch)) {
                kept += QString::fromUcs4(&plain, 1);
                replaced = true;
            } else {
                refused = true;
                if (at < pos)
                    keptPos -= int(std::min<qsizetype>(width, pos - at));
            }
            at += width;
        }
        if (!refused && !replaced && !cut)
            return Acceptable;
        if (refused)
            SystemBeep();
        // Nothing of the insertion is left: no change at all, as if it had not been made.
        if (kept == current)
            return Invalid;
        input = kept;
        pos = keptPos;
        return Acceptable;
    }

    // The entry's text as it stands, kept by the entry (the validator is only shown the
    // text with the insertion already in it).
    QString current;
};

void applicationBeep() {
    QApplication::beep();
}
} // namespace

void (*SystemBeep)() = applicationBeep;

TEdit::TEdit(TWinControl *parent, AnsiString name) : TControl(parent, std::move(name)) {
    // An entry's first text layout loads a font of its own: a window never shown (the
    // editor made at start-up) should not pay for it.
    auto *standIn = new QWidget(parent->ClientWidget());
    standIn->setFocusPolicy(Qt::StrongFocus);
    Attach(standIn);
    DeferWidget();
}

void TEdit::MakeWidget() {
    auto *w = new QLineEdit(StandInOrWidget()->parentWidget());
    auto *validator = new CodePageValidator(w);
    w->setValidator(validator);
    w->setMaxLength(std::numeric_limits<int>::max());
    // Text can also come past the validator: set whole by an assistive tool (the
    // accessible text insert) or an input method's commit. The same rules then apply to
    // the text as changed; what they would refuse entirely leaves the text as it was.
    QObject::connect(w, &QLineEdit::textChanged, w, [this, w, validator](const QString &text) {
        if (text == validator->current)
            return; // put back as it was: no change
        QString fixed = text;
        int pos = w->cursorPosition();
        if (validator->validate(fixed, pos) == QValidator::Invalid)
            fixed = validator->current;
        if (fixed != text) {
            w->setText(fixed); // runs this again, with text that passes
            w->setCursorPosition(std::min<int>(pos, int(fixed.size())));
            return;
        }
        validator->current = text;
        Guarded(OnChange, this);
    });
    if (maxLength_ > 0)
        w->setMaxLength(maxLength_);
    ReplaceStandIn(w);
    made_ = true;
}

AnsiString TEdit::Text() const {
    return forms::fromQt(static_cast<QLineEdit *>(Widget())->text());
}

void TEdit::SetText(const AnsiString &text) {
    static_cast<QLineEdit *>(Widget())->setText(forms::toQt(text));
}

void TEdit::SetMaxLength(int length) {
    maxLength_ = length;
    if (made_)
        static_cast<QLineEdit *>(StandInOrWidget())
            ->setMaxLength(length > 0 ? length : std::numeric_limits<int>::max());
}
