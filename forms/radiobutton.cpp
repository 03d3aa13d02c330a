// SPDX-License-Identifier: GPL-3.0-or-later
#include "radiobutton.h"

#include "qtbridge.h"

#include <QButtonGroup>
#include <QRadioButton>

namespace {
// The checked button is the group's one stop for Tab, the first when none is checked; the
// arrows move within the group.
void keepOneTabStop(QButtonGroup *g) {
    const QList<QAbstractButton *> buttons = g->buttons();
    QAbstractButton *stop = g->checkedButton();
    if (!stop && !buttons.isEmpty())
        stop = buttons.first();
    for (QAbstractButton *b : buttons)
        b->setFocusPolicy(b == stop ? Qt::StrongFocus : Qt::ClickFocus);
}

// Qt makes the focused button of a group its tab stop as the focus comes in (on every
// activation of the window too); the checked one is put back after it.
class RadioWidget : public QRadioButton {
  public:
    using QRadioButton::QRadioButton;

  protected:
    void focusInEvent(QFocusEvent *e) override {
        QRadioButton::focusInEvent(e);
        if (group())
            keepOneTabStop(group());
    }
};

// The group of the buttons directly on one parent. Qt's own auto-exclusive grouping
// reaches into nested boxes (a button on a page would turn off one inside a group box on
// that page), so each parent gets an exclusive group of its own.
QButtonGroup *groupOf(QWidget *parent) {
    static const QString name = QStringLiteral("forms.radiogroup");
    if (auto *g = parent->findChild<QButtonGroup *>(name, Qt::FindDirectChildrenOnly))
        return g;
    auto *g = new QButtonGroup(parent);
    g->setObjectName(name);
    g->setExclusive(true);
    QObject::connect(g, &QButtonGroup::buttonToggled, g, [g] { keepOneTabStop(g); });
    return g;
}
} // namespace

TRadioButton::TRadioButton(TWinControl *parent, AnsiString name)
    : TControl(parent, std::move(name)) {
    // A caption wider than the button is cut off, as on the old desktops.
    auto *w = new RadioWidget(parent->ClientWidget());
    // The group below decides; auto-exclusive only tells screen readers it is a radio
    // button rather than a check box.
    w->setAutoExclusive(true);
    QButtonGroup *group = groupOf(parent->ClientWidget());
    group->addButton(w);
    keepOneTabStop(group);
    // Whatever turns the button on for the user (mouse, Space, an arrow key within the
    // group, a screen reader's Toggle) ends in this change; a button already on does not
    // change, and the program's own setting is left out.
    QObject::connect(w, &QAbstractButton::toggled, w, [this](bool on) {
        if (on && !settingByProgram_)
            Guarded(OnClick, this);
    });
    Attach(w);
}

bool TRadioButton::Checked() const {
    return static_cast<QRadioButton *>(Widget())->isChecked();
}

void TRadioButton::SetChecked(bool checked) {
    auto *w = static_cast<QRadioButton *>(Widget());
    settingByProgram_ = true;
    struct Done {
        bool &flag;
        ~Done() { flag = false; }
    } done{settingByProgram_};
    if (!checked && w->isChecked()) {
        // An exclusive group keeps its checked button on; the program may still turn
        // it off.
        QButtonGroup *g = w->group();
        g->setExclusive(false);
        w->setChecked(false);
        g->setExclusive(true);
        return;
    }
    w->setChecked(checked);
}

void TRadioButton::CaptionChanged() {
    static_cast<QRadioButton *>(Widget())->setText(forms::toQt(caption_));
}
