#pragma once
// Form descriptions as data: a window's properties and a table of its controls, each with
// its place, caption, font, state and the handlers its events run.
//
//   const FormLayout<TListek> TListek::Layout = {
//       .Caption = "Jídelní  Lístek"_cp, .ClientWidth = 632, .ClientHeight = 436,
//       .Controls = {
//           control(&TListek::Button1, "Button1", {208, 400, 81, 25}, "Tisk"_cp)
//               .tab(0).on(&TButton::OnClick, &TListek::Button1Click),
//       }};
//
// Handlers are member pointers, bound when the window is built; a family of like controls
// comes from a loop that appends specs to the table.

#include "controls.h"

#include <functional>
#include <type_traits>
#include <vector>

class TForm;
enum class TBorderStyle;

template <class F> using Handler = void (F::*)(TObject *Sender);

// One control of a description, with everything it needs to make itself.
template <class F> struct ControlEntry { std::function<void(F &form, TWinControl *parent)> Make; };

template <class F> struct FormLayout {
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

// The description of one control of class C on form F, built step by step.
template <class F, class C> class ControlBuilder {
  public:
    using Field = std::function<C *&(F &)>;

    ControlBuilder(Field field, AnsiString name, TRect bounds, AnsiString caption)
        : field_(std::move(field)), name_(std::move(name)), bounds_(bounds),
          caption_(std::move(caption)) {}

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
    // Binds an event of the control to a handler of the form.
    template <class B> ControlBuilder &&on(TNotifyEvent B::*event, Handler<F> handler) && {
        return std::move(*this).with([event, handler](F &form, C &c) {
            c.*event = [&form, handler](TObject *sender) { (form.*handler)(sender); };
        });
    }
    // Controls that lie inside this one.
    ControlBuilder &&children(std::vector<ControlEntry<F>> inner) && {
        children_ = std::move(inner);
        return std::move(*this);
    }
    ControlBuilder &&with(std::function<void(F &, C &)> step) && {
        steps_.push_back(std::move(step));
        return std::move(*this);
    }

    operator ControlEntry<F>() && {
        return {[field = std::move(field_), name = std::move(name_), bounds = bounds_,
                 caption = std::move(caption_), steps = std::move(steps_),
                 inner = std::move(children_)](F &form, TWinControl *parent) {
            C *c = parent->Insert<C>(name);
            if (field)
                field(form) = c;
            c->SetBounds(bounds);
            if (!caption.empty())
                c->SetCaption(caption);
            for (const auto &step : steps)
                step(form, *c);
            if constexpr (std::is_base_of_v<TWinControl, C>) {
                for (const auto &entry : inner)
                    entry.Make(form, c);
                c->ApplyTabOrder();
            }
        }};
    }

  private:
    Field field_;
    AnsiString name_;
    TRect bounds_;
    AnsiString caption_;
    std::vector<std::function<void(F &, C &)>> steps_;
    std::vector<ControlEntry<F>> children_;
};

// A control kept in a field of the form: control(&TListek::Label1, "Label1", {232, 24}, …).
template <class F, class C>
ControlBuilder<F, C> control(C *F::*field, AnsiString name, TRect bounds, AnsiString caption = {}) {
    return ControlBuilder<F, C>([field](F &f) -> C *& { return f.*field; }, std::move(name), bounds,
                                std::move(caption));
}

// A control kept elsewhere, e.g. in an array of the form's family of like controls.
template <class C, class F>
ControlBuilder<F, C> control(std::function<C *&(F &)> field, AnsiString name, TRect bounds,
                             AnsiString caption = {}) {
    return ControlBuilder<F, C>(std::move(field), std::move(name), bounds, std::move(caption));
}
