#include "groupbox.h"

#include "qtbridge.h"

#include <QGroupBox>

TGroupBox::TGroupBox(TWinControl *parent, AnsiString name) : TWinControl(parent, std::move(name)) {
    auto *w = new QGroupBox(parent->ClientWidget());
    // No layout: children sit where their bounds say.
    w->setFlat(false);
    Attach(w);
}

void TGroupBox::CaptionChanged() {
    // The caption as given, trailing blanks included.
    static_cast<QGroupBox *>(Widget())->setTitle(forms::toQt(caption_));
}
