// SPDX-License-Identifier: GPL-3.0-or-later
#include "pagecontrol.h"

#include "qtbridge.h"
#include "screenreader.h"
#include "widgets.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QKeyEvent>
#include <QSignalBlocker>
#include <QStackedWidget>
#include <QTabBar>
#include <QTabWidget>

namespace {
class PageWidget : public QTabWidget {
  public:
    PageWidget(QWidget *parent, const std::vector<TTabSheet *> &pages)
        : QTabWidget(parent), pages_(pages) {}

    // The page shown. While the tab strip is hidden, the pages turn on the stack alone and
    // the strip's current tab stays where it was: turning it would tell screen readers of
    // a selected tab that the hidden strip does not offer them.
    int page() const { return tabsShown_ ? currentIndex() : stack()->currentIndex(); }
    void turnTo(int index) {
        if (tabsShown_)
            setCurrentIndex(index);
        else if (index >= 0 && index < count())
            stack()->setCurrentIndex(index);
    }

    void showTabs(bool show) {
        if (show == tabsShown_)
            return;
        const int shown = page();
        tabsShown_ = show;
        // The tab strip's accessible view is made anew, with or without its tabs.
        if (QAccessibleInterface *a = QAccessible::queryAccessibleInterface(tabBar()))
            QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(a));
        if (show) {
            // The strip's current tab catches up with the page shown, which stays; the
            // program turned no page, so the page control says nothing of it.
            const QSignalBlocker quiet(this);
            tabBar()->setCurrentIndex(shown);
        }
        tabBar()->setVisible(show);
    }
    bool tabsShown() const { return tabsShown_; }

  protected:
    // Ctrl+Tab and Ctrl+Shift+Tab only visit pages whose tab is visible; with every tab
    // hidden they do nothing, so only the program changes the page.
    void keyPressEvent(QKeyEvent *e) override {
        const bool tabKey = e->key() == Qt::Key_Tab || e->key() == Qt::Key_Backtab;
        if (!(tabKey && (e->modifiers() & Qt::ControlModifier))) {
            QTabWidget::keyPressEvent(e);
            return;
        }
        e->accept();
        const int n = count();
        const int dx =
            (e->key() == Qt::Key_Backtab || (e->modifiers() & Qt::ShiftModifier)) ? -1 : 1;
        int next = currentIndex();
        for (int pass = 1; pass < n; ++pass) {
            next = (next + dx + n) % n;
            if (pages_[std::size_t(next)]->TabVisible() && pages_[std::size_t(next)]->Enabled()) {
                setCurrentIndex(next);
                return;
            }
        }
    }

  private:
    // The tab widget's own stack of pages, its only one.
    QStackedWidget *stack() const {
        return findChild<QStackedWidget *>(QString(), Qt::FindDirectChildrenOnly);
    }
    const std::vector<TTabSheet *> &pages_;
    bool tabsShown_ = true;
};

// A tab strip that is not shown offers screen readers no tabs and no actions: what the
// user cannot reach by mouse or keyboard, assistive technology cannot reach either.
class HiddenTabStrip : public QAccessibleWidget {
  public:
    explicit HiddenTabStrip(QWidget *w) : QAccessibleWidget(w, QAccessible::PageTabList) {}
    int childCount() const override { return 0; }
    QAccessibleInterface *child(int) const override { return nullptr; }
    int indexOfChild(const QAccessibleInterface *) const override { return -1; }
    QAccessible::State state() const override {
        QAccessible::State s = QAccessibleWidget::state();
        s.invisible = true;
        return s;
    }
    void *interface_cast(QAccessible::InterfaceType t) override {
        return t == QAccessible::ActionInterface ? nullptr : QAccessibleWidget::interface_cast(t);
    }
};

// The pages in their order, as Qt's own view of the stack gives them, as a filler.
class PageStack : public QAccessibleWidget {
  public:
    explicit PageStack(QStackedWidget *w) : QAccessibleWidget(w, QAccessible::Client) {}
    int childCount() const override { return stack()->count(); }
    QAccessibleInterface *child(int index) const override {
        QWidget *page = stack()->widget(index);
        return page ? QAccessible::queryAccessibleInterface(page) : nullptr;
    }
    int indexOfChild(const QAccessibleInterface *child) const override {
        return child ? stack()->indexOf(qobject_cast<QWidget *>(child->object())) : -1;
    }

  private:
    QStackedWidget *stack() const { return static_cast<QStackedWidget *>(widget()); }
};

QAccessibleInterface *tabStripAccessible(const QString &className, QObject *object) {
    // The stack that holds the pages is how the tab widget is built, not a thing of its
    // own: Qt calls it a layered pane, which screen readers name on the way into a page,
    // with no name to say. A filler they pass over, as the pages themselves.
    if (className == QLatin1String("QStackedWidget")) {
        auto *stack = static_cast<QStackedWidget *>(object);
        return dynamic_cast<PageWidget *>(stack->parentWidget()) ? new PageStack(stack) : nullptr;
    }
    if (className != QLatin1String("QTabBar"))
        return nullptr;
    auto *bar = static_cast<QTabBar *>(object);
    auto *pages = dynamic_cast<PageWidget *>(bar->parentWidget());
    return pages && !pages->tabsShown() ? new HiddenTabStrip(bar) : nullptr;
}
} // namespace

TPageControl::TPageControl(TWinControl *parent, AnsiString name)
    : TWinControl(parent, std::move(name)) {
    static const bool factory = (QAccessible::installFactory(tabStripAccessible), true);
    (void)factory;
    // Its tab strip measures the tabs' text as the pages go in: a window never shown (the
    // editor made at start-up) should not pay for it. Till the widget is made, the pages
    // lie in a plain stand-in and the active page and the tabs are kept here.
    auto *standIn = new QWidget(parent->ClientWidget());
    standIn->setFocusPolicy(Qt::TabFocus);
    Attach(standIn);
    DeferWidget();
}

void TPageControl::MakeWidget() {
    auto *w = new PageWidget(StandInOrWidget()->parentWidget(), pages_);
    programmatic_ = true;
    for (TTabSheet *sheet : pages_)
        w->addTab(sheet->StandInOrWidget(), forms::toQt(sheet->Caption()));
    if (active_ >= 0)
        w->setCurrentIndex(active_);
    programmatic_ = false;
    QObject::connect(w, &QTabWidget::currentChanged, w, [this] { PageChanged(); });
    tabs_ = w;
    if (tabStripChanged_)
        UpdateTabStrip();
    ReplaceStandIn(w);
}

int TPageControl::PageCount() const {
    return int(pages_.size());
}

TTabSheet *TPageControl::Pages(int index) const {
    return pages_.at(std::size_t(index));
}

int TPageControl::ActivePageIndex() const {
    return tabs_ ? static_cast<PageWidget *>(tabs_)->page() : active_;
}

void TPageControl::SetActivePageIndex(int index) {
    if (!tabs_) {
        // As the tab widget does: a page that does not exist changes nothing.
        if (index >= 0 && index < PageCount())
            active_ = index;
        PageChanged(false);
        return;
    }
    auto *w = static_cast<PageWidget *>(tabs_);
    const bool turned = index != w->page();
    programmatic_ = true;
    w->turnTo(index);
    programmatic_ = false;
    PageChanged(false);
    // The focus stays on the button that turned the page; a screen reader reads the new
    // page there.
    if (turned && w->window()->isVisible())
        forms::Announce(w->window(), forms::ShownText(w->currentWidget()));
}

TTabSheet *TPageControl::ActivePage() const {
    const int i = ActivePageIndex();
    return i >= 0 ? pages_[std::size_t(i)] : nullptr;
}

void TPageControl::AddPage(TTabSheet *sheet) {
    pages_.push_back(sheet);
    if (tabs_) {
        programmatic_ = true;
        tabs_->addTab(sheet->StandInOrWidget(), forms::toQt(sheet->Caption()));
        programmatic_ = false;
    } else {
        sheet->StandInOrWidget()->setParent(StandInOrWidget());
        if (active_ < 0)
            active_ = 0; // the first page goes in active
    }
    PageChanged(false);
}

void TPageControl::PageChanged(bool byUser) {
    const int current = ActivePageIndex();
    for (std::size_t i = 0; i < pages_.size(); ++i)
        pages_[i]->SetVisibleFlag(int(i) == current);
    if (byUser && !programmatic_)
        Guarded(OnChange, this);
}

void TPageControl::UpdateTabStrip() {
    bool any = false;
    for (std::size_t i = 0; i < pages_.size(); ++i) {
        any = any || pages_[i]->TabVisible();
    }
    if (!tabs_) {
        tabStripChanged_ = true;
        StandInOrWidget()->setFocusPolicy(any ? Qt::TabFocus : Qt::NoFocus);
        return;
    }
    auto *w = static_cast<PageWidget *>(tabs_);
    w->showTabs(any);
    // Without a tab strip the control itself has nothing to take the focus with; left
    // in the Tab chain, Tab would stop at it for good.
    w->setFocusPolicy(any ? Qt::TabFocus : Qt::NoFocus);
    if (any)
        for (std::size_t i = 0; i < pages_.size(); ++i)
            w->setTabVisible(int(i), pages_[i]->TabVisible());
}

TTabSheet::TTabSheet(TWinControl *parent, AnsiString name)
    : TWinControl(parent, std::move(name)), pageControl_(dynamic_cast<TPageControl *>(parent)) {
    auto *w = new QWidget;
    // Filled with the window's colour, which the labels on the page fill their own
    // rectangles with; the style's lighter pane would frame every label in grey.
    w->setAutoFillBackground(true);
    QPalette pal = w->palette();
    pal.setColor(QPalette::Window, forms::toQColor(BackgroundColor()));
    w->setPalette(pal);
    Attach(w);
    if (!pageControl_)
        throw Exception("A tab sheet belongs in a page control");
    pageControl_->AddPage(this);
}

int TTabSheet::PageIndex() const {
    const auto &p = pageControl_->pages_;
    for (std::size_t i = 0; i < p.size(); ++i)
        if (p[i] == this)
            return int(i);
    return -1;
}

void TTabSheet::SetTabVisible(bool visible) {
    tabVisible_ = visible;
    pageControl_->UpdateTabStrip();
}

void TTabSheet::CaptionChanged() {
    if (pageControl_->tabs_)
        pageControl_->tabs_->setTabText(PageIndex(), forms::toQt(caption_));
}
