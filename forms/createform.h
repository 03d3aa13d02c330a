// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// How a window is made from its layout: TApplication::CreateForm and TForm::Build, the
// templates every window's source instantiates. forms.h includes it; include forms.h.

#include "forms.h"
#include "layout.h"

template <class F> void TForm::Build(const FormLayout<F> &layout) {
    BuildWindow(layout.Name, layout.Caption, layout.ClientWidth, layout.ClientHeight, layout.Color,
                layout.BorderStyle, layout.Font, layout.Icon);
    F &self = static_cast<F &>(*this);
    for (const auto &entry : layout.Controls)
        entry.Make(self, this);
    for (const auto &entry : layout.Controls)
        entry.Link(self);
    ApplyTabOrder();
    readAsText_ = layout.ReadAsText;
    if (layout.OnCreate)
        OnCreate = [&self, h = layout.OnCreate](TObject *sender) { (self.*h)(sender); };
    if (layout.OnShow)
        OnShow = [&self, h = layout.OnShow](TObject *sender) { (self.*h)(sender); };
}

template <class F> void TApplication::CreateForm(F *&reference) {
    auto form = std::make_unique<F>();
    F *raw = form.get();
    TForm *previous = reference;
    reference = raw;
    try {
        raw->Build(F::Layout);
    } catch (...) {
        reference = nullptr;
        throw;
    }
    Adopt(std::move(form));
    Supersede(previous);
    if (raw->OnCreate)
        Guarded(raw->OnCreate, raw);
    if (!mainForm_)
        mainForm_ = raw;
}
