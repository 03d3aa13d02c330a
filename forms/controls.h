// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Controls: the program's view of the widgets on its windows. Each control is a real Qt
// widget underneath, whose object name is the control's name, so tests and screen readers
// find what the user sees; no Qt type shows in this header.

#include "core/classes.h"

#include <cstdint>
#include <memory>
#include <vector>

class QWidget;
class TWinControl;
class TForm;

// A colour: an RGB value or one of the system's colours.
struct TColor {
    std::uint32_t Value;
    bool operator==(const TColor &) const = default;
};
constexpr TColor RGB(int r, int g, int b) {
    return {std::uint32_t(r | g << 8 | b << 16)};
}
constexpr TColor clWhite = RGB(255, 255, 255);
constexpr TColor clSkyBlue = RGB(166, 202, 240);
constexpr TColor clBtnFace = {0x8000000F};
constexpr TColor clWindowText = {0x80000008};

enum class TFontStyle { Regular, Bold };

// A font by face and character height in pixels at 96 dpi (8 points = 11 pixels).
struct TFontDef {
    const char *Name = nullptr; // nullptr: the parent's font
    int Height = 0;
    TFontStyle Style = TFontStyle::Regular;
};

struct TRect {
    int Left = 0, Top = 0, Width = 0, Height = 0;
};

class TControl : public TObject {
  public:
    TControl(const TControl &) = delete;
    TControl &operator=(const TControl &) = delete;
    ~TControl() override;

    const AnsiString &Name() const { return name_; }
    TWinControl *Parent() const { return parent_; }
    // The window the control lies in.
    TForm *Form() const;

    bool Visible() const;
    virtual void SetVisible(bool visible);
    bool Enabled() const;
    virtual void SetEnabled(bool enabled);

    int Left() const;
    int Top() const;
    int Width() const;
    int Height() const;
    void SetBounds(const TRect &r);

    virtual AnsiString Caption() const { return caption_; }
    virtual void SetCaption(const AnsiString &caption);
    void SetHint(const AnsiString &hint, bool show = true);
    // What a screen reader calls the control where its caption does not say it (an entry
    // by its tab, a small radio button by its row and column).
    void SetAccessibleName(const AnsiString &name);
    // Switches the parent's font for a font of the control's own.
    void SetFont(const TFontDef &font);
    // The tab order among the siblings; -1 for a control that takes no focus.
    int TabOrder() const { return tabOrder_; }
    void SetTabOrder(int order) { tabOrder_ = order; }

    // The control lies in a window, and it and every parent up to (not including) the
    // window are visible and enabled; the window's own visibility does not count.
    bool CanFocus() const;
    void SetFocus();

    // The control's Qt widget, for the framework and for tests. A control whose widget
    // waits for its window to be first needed (see DeferWidget) gets it made here, with
    // every other waiting widget of its window.
    QWidget *Widget() const {
        if (deferred_)
            MakeDeferredWidgets();
        return widget_;
    }
    // The widget is still a stand-in that waits for its window to be first needed.
    bool WidgetWaits() const { return deferred_; }

  protected:
    TControl(TWinControl *parent, AnsiString name);
    // The widget as it stands, the stand-in while the real one waits, for framework code
    // that must not make it: layout, tab order, buddies, the window's own handling. Code
    // outside the framework has only Widget(), which is always the real one.
    QWidget *StandInOrWidget() const { return widget_; }
    // Called once by the constructor of a derived control with its widget.
    void Attach(QWidget *widget);
    // The widget attached is a plain stand-in that takes the place, geometry, font, state
    // and focus order meant for the real one; MakeWidget() makes the real one the first time
    // the window or the control's widget is needed, for every such control of the window.
    void DeferWidget();
    virtual void MakeWidget() {}
    // Puts the real widget in the stand-in's place and gives it the stand-in's state.
    void ReplaceStandIn(QWidget *widget);
    virtual void CaptionChanged() {}
    void Rename(const AnsiString &name) { name_ = name; }
    // The Visible property alone, for containers that show and hide the widget themselves.
    void SetVisibleFlag(bool visible) { visible_ = visible; }
    // The Enabled property alone, for a window: its input is blocked by the modal window
    // over it, not by disabling its widget.
    void SetEnabledFlag(bool enabled) { enabled_ = enabled; }

    AnsiString caption_;

  private:
    friend class TWinControl;
    friend class TForm;
    friend class TApplication; // empties hidden windows without making their widgets
    friend class TLabel;       // a label's buddy may still be a stand-in
    friend class TPageControl; // its sheets go into the tab widget as they stand
    void MakeDeferredWidgets() const;
    TWinControl *parent_;
    AnsiString name_;
    int tabOrder_ = -1;
    bool visible_ = true;
    bool enabled_ = true;
    mutable bool deferred_ = false;
    QWidget *widget_ = nullptr;
};

// A control that holds other controls; it owns them.
class TWinControl : public TControl {
  public:
    const std::vector<std::unique_ptr<TControl>> &Controls() const { return children_; }
    // Makes a child of this control; used by form layouts.
    template <class C, class... A> C *Insert(A &&...args) {
        auto child = std::unique_ptr<C>(new C(this, std::forward<A>(args)...));
        C *raw = child.get();
        children_.push_back(std::move(child));
        return raw;
    }
    // The widget that children are placed in (a tab sheet's page, a group box's frame).
    virtual QWidget *ClientWidget() const { return Widget(); }
    // Orders the keyboard focus of the children by their tab order.
    void ApplyTabOrder();
    // The colour children that fill their own rectangle use.
    virtual TColor BackgroundColor() const;

  protected:
    using TControl::TControl;
    // Destroys every child control (their widgets must be gone already).
    void DestroyControls() { children_.clear(); }

  private:
    std::vector<std::unique_ptr<TControl>> children_;
};

// A static text that sizes itself to its text (keeping left and top), never wraps, fills
// its own rectangle with its parent's colour and marks "&" accelerators.
class TLabel : public TControl {
  public:
    TLabel(TWinControl *parent, AnsiString name);
    // The control the label names: a screen reader reads the label's text as its name.
    void SetFocusControl(TControl *control);
    // Whether "&" marks the next character (the default, for the window's own captions);
    // off, the caption shows as it is, "&" included: text the user typed.
    void SetShowAccelChar(bool show);

  protected:
    void CaptionChanged() override;
};

class TButton : public TControl {
  public:
    TButton(TWinControl *parent, AnsiString name);
    TNotifyEvent OnClick;
    // What a click of the user does: the handler, guarded.
    void Click();

  protected:
    void CaptionChanged() override;
};

// A push button showing a picture instead of a caption.
class TBitBtn : public TButton {
  public:
    TBitBtn(TWinControl *parent, AnsiString name);
    void SetGlyph(const char *picture);
};

// A picture drawn at its own size from the top-left corner of its area.
class TImage : public TControl {
  public:
    TImage(TWinControl *parent, AnsiString name);
    void SetPicture(const char *picture);
};

// A rectangle with a one-pixel sunken bevel that holds other controls.
class TPanel : public TWinControl {
  public:
    TPanel(TWinControl *parent, AnsiString name);
};

// Runs a handler so that a failure escaping it reaches the application's failure box and
// never the event loop.
void Guarded(const TNotifyEvent &handler, TObject *sender);
