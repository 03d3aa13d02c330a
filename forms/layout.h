// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A window described as data: its properties and a tree of its controls, each with its
// place, caption and the steps that set it up. Every window is declared this one way:
//
//   class TSheet : public TForm {
//     public:
//       TLabel *Label1 = nullptr;
//       TEdit *Edit1 = nullptr;
//       TButton *Button1 = nullptr;
//       TLabel *Days[2] = {};
//       void Button1Click(TObject *Sender);
//       static const FormLayout<TSheet> Layout;
//   };
//
//   const char *const DayNames[2] = {"Label3", "Label4"};
//
//   const FormLayout<TSheet> TSheet::Layout = {
//       .Name = "Sheet", .Caption = "Lístek"_cp, .ClientWidth = 300, .ClientHeight = 200,
//       .Controls = {
//           control(FIELD(Label1), {8, 8}, "Od"_cp).focus(FIELD(Edit1)),
//           control(FIELD(Edit1), {40, 8, 80, 21}).tab(0),
//           control(FIELD(Button1), {8, 160, 81, 25}, "Tisk"_cp)
//               .tab(1)
//               .on(&TButton::OnClick, &TSheet::Button1Click),
//           // A family of like controls: a table and one loop.
//           each(DayNames, [](const char *name, int day) {
//               return control(named<TLabel, TSheet>(
//                                  [day](TSheet &f) -> TLabel *& { return f.Days[day]; }, name),
//                              {8, 40 + 20 * day});
//           }),
//       }};
//
// FIELD(Label1) names the window's member Label1 and gives the control the same object
// name: written once, checked by the compiler. A control kept elsewhere (in an array of
// the window) is named by named(where, "Name"); a table of rows may hold either. Controls
// are made in the order written, which is the order they are painted in, and a control's
// .children(...) lie inside it. Steps (.tab, .font, .set, .on ...) run as the control is
// made; .focus and .link steps run once every control of the window exists, so they may
// point at controls declared further down. Handlers are member functions of the window,
// bound when it is built (TForm::Build).

#include "controls.h"

#include <functional>
#include <memory>
#include <type_traits>
#include <utility>
#include <vector>

class TForm;
enum class TBorderStyle;

template <class F> using Handler = void (F::*)(TObject *Sender);

// One entry of a description: a control (with the controls inside it) or a family of them.
template <class F> struct ControlEntry {
    using Form = F;
    // Makes the control(s) inside parent.
    std::function<void(F &form, TWinControl *parent)> Make;
    // Runs the steps that refer to other controls, once the whole window is made.
    std::function<void(F &form)> Link;
};

template <class F> struct FormLayout {
    using Form = F;
    AnsiString Name; // the window's global reference, e.g. "Listek"
    AnsiString Caption;
    int ClientWidth = 0;
    int ClientHeight = 0;
    TColor Color = clBtnFace;
    TBorderStyle BorderStyle{};
    TFontDef Font = {"MS Sans Serif", 11};
    const char *Icon = nullptr; // a picture name, see TImage::SetPicture
    Handler<F> OnCreate = nullptr;
    Handler<F> OnShow = nullptr;
    std::vector<ControlEntry<F>> Controls;
    // A window of values rather than sentences (captions and what stands beside them):
    // screen readers get its shown text as a whole, line by line, as its description.
    bool ReadAsText = false;
};

// Where a control is kept in its window, and its object name.
template <class F, class C> struct Named {
    std::function<C *&(F &)> Field; // empty: kept nowhere
    AnsiString Name;
};

// A member of the window: named(&TListek::Label1, "Label1"); FIELD(Label1) writes both.
template <class F, class C> Named<F, C> named(C *F::*member, AnsiString name) {
    return {[member](F &f) -> C *& { return f.*member; }, std::move(name)};
}
// A control kept elsewhere: named<TRadioButton, TPruvodce>([d, c](TPruvodce &f) -> auto & {
// return f.KindButtons[d][c]; }, "RadioButton3").
template <class C, class F, class Get> Named<F, C> named(Get get, AnsiString name) {
    return {std::function<C *&(F &)>(std::move(get)), std::move(name)};
}

// The window a layout describes, inside the definition of its Layout.
template <class L> using FormOf = typename std::remove_cvref_t<L>::Form;
#define FIELD(member) named(&FormOf<decltype(Layout)>::member, #member)

// The description of one control of class C on window F, built step by step.
template <class F, class C> class ControlBuilder {
  public:
    using Form = F;
    using Step = std::function<void(F &, C &)>;

    ControlBuilder(Named<F, C> where, TRect bounds, AnsiString caption)
        : where_(std::move(where)), bounds_(bounds), caption_(std::move(caption)) {}

    ControlBuilder &&tab(int order) && {
        return std::move(*this).with([order](F &, C &c) { c.SetTabOrder(order); });
    }
    ControlBuilder &&font(TFontDef f) && {
        return std::move(*this).with([f](F &, C &c) { c.SetFont(f); });
    }
    ControlBuilder &&hint(AnsiString h) && {
        return std::move(*this).with([h](F &, C &c) { c.SetHint(h); });
    }
    ControlBuilder &&visible(bool v) && {
        return std::move(*this).with([v](F &, C &c) { c.SetVisible(v); });
    }
    ControlBuilder &&enabled(bool e) && {
        return std::move(*this).with([e](F &, C &c) { c.SetEnabled(e); });
    }
    // Calls a setter of the control with a value: .set(&TEdit::SetMaxLength, 60).
    template <class M, class V> ControlBuilder &&set(M setter, V value) && {
        return std::move(*this).with([setter, value](F &, C &c) { (c.*setter)(value); });
    }
    // Binds an event of the control to a handler of the window.
    template <class B> ControlBuilder &&on(TNotifyEvent B::*event, Handler<F> handler) && {
        return std::move(*this).with([event, handler](F &form, C &c) {
            c.*event = [&form, handler](TObject *sender) { (form.*handler)(sender); };
        });
    }
    // A label's focus control: the control its accelerator moves the focus to.
    template <class T> ControlBuilder &&focus(Named<F, T> target) && {
        return std::move(*this).link(
            [get = std::move(target.Field)](F &form, C &c) { c.SetFocusControl(get(form)); });
    }
    // Controls that lie inside this one.
    ControlBuilder &&children(std::vector<ControlEntry<F>> inner) && {
        children_ = std::move(inner);
        return std::move(*this);
    }
    // A step run as the control is made.
    ControlBuilder &&with(Step step) && {
        steps_.push_back(std::move(step));
        return std::move(*this);
    }
    // A step run once every control of the window exists.
    ControlBuilder &&link(Step step) && {
        links_.push_back(std::move(step));
        return std::move(*this);
    }

    operator ControlEntry<F>() && {
        auto field = where_.Field;
        // Make and Link share the children: a copy of each would copy the whole subtree,
        // twice more at every level of nesting.
        auto inner = std::make_shared<const std::vector<ControlEntry<F>>>(std::move(children_));
        ControlEntry<F> entry;
        entry.Make = [where = std::move(where_), bounds = bounds_, caption = std::move(caption_),
                      steps = std::move(steps_), inner](F &form, TWinControl *parent) {
            C *c = parent->Insert<C>(where.Name);
            if (where.Field)
                where.Field(form) = c;
            c->SetBounds(bounds);
            if (!caption.empty())
                c->SetCaption(caption);
            for (const auto &step : steps)
                step(form, *c);
            if constexpr (std::is_base_of_v<TWinControl, C>) {
                for (const auto &e : *inner)
                    e.Make(form, c);
                c->ApplyTabOrder();
            }
        };
        entry.Link = [field = std::move(field), links = std::move(links_),
                      inner = std::move(inner)](F &form) {
            if (!links.empty() && field) {
                C *c = field(form);
                for (const auto &step : links)
                    step(form, *c);
            }
            for (const auto &e : *inner)
                e.Link(form);
        };
        return entry;
    }

  private:
    Named<F, C> where_;
    TRect bounds_;
    AnsiString caption_;
    std::vector<Step> steps_, links_;
    std::vector<ControlEntry<F>> children_;
};

// A control: control(FIELD(Label1), {232, 24}, "Jídelní  lístek"_cp).
template <class F, class C>
ControlBuilder<F, C> control(Named<F, C> where, TRect bounds, AnsiString caption = {}) {
    return ControlBuilder<F, C>(std::move(where), bounds, std::move(caption));
}

// A family of like controls: one entry per row of a table, made by make(row) or
// make(row, index), in the table's order.
template <class Rows, class Make> auto each(const Rows &rows, Make make) {
    auto one = [&make](const auto &row, int index) {
        if constexpr (std::is_invocable_v<Make &, decltype(row), int>)
            return make(row, index);
        else
            return make(row);
    };
    using Built = decltype(one(*std::begin(rows), 0));
    using F = typename Built::Form;
    auto entries = std::make_shared<std::vector<ControlEntry<F>>>();
    int index = 0;
    for (const auto &row : rows)
        entries->push_back(one(row, index++));
    return ControlEntry<F>{[entries](F &form, TWinControl *parent) {
                               for (const auto &e : *entries)
                                   e.Make(form, parent);
                           },
                           [entries](F &form) {
                               for (const auto &e : *entries)
                                   e.Link(form);
                           }};
}
