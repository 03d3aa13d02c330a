// SPDX-License-Identifier: GPL-3.0-or-later
#include "desktopframe.h"

#include <QGuiApplication>
#include <QScreen>
#include <QThread>
#include <QWidget>
#include <QtGui/qguiapplication_platform.h>

#include <xcb/xcb.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>

namespace forms {
namespace {
template <class T> using Reply = std::unique_ptr<T, decltype(&std::free)>;

xcb_atom_t atom(xcb_connection_t *c, const char *name) {
    Reply<xcb_intern_atom_reply_t> r(
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(strlen(name)), name), nullptr),
        &std::free);
    return r ? r->atom : xcb_atom_t(XCB_ATOM_NONE);
}

Reply<xcb_get_property_reply_t> property(xcb_connection_t *c, xcb_window_t w, xcb_atom_t name,
                                         xcb_atom_t type, uint32_t length) {
    return {xcb_get_property_reply(c, xcb_get_property(c, 0, w, name, type, 0, length), nullptr),
            &std::free};
}

bool wmSupports(xcb_connection_t *c, xcb_window_t root, xcb_atom_t what) {
    auto r = property(c, root, atom(c, "_NET_SUPPORTED"), XCB_ATOM_ATOM, 4096);
    if (!r || r->format != 32)
        return false;
    const auto *atoms = static_cast<const xcb_atom_t *>(xcb_get_property_value(r.get()));
    const int n = xcb_get_property_value_length(r.get()) / int(sizeof(xcb_atom_t));
    return std::find(atoms, atoms + n, what) != atoms + n;
}

std::optional<QMargins> extents(xcb_connection_t *c, xcb_window_t w, xcb_atom_t name) {
    auto r = property(c, w, name, XCB_ATOM_CARDINAL, 4);
    if (!r || r->format != 32 || xcb_get_property_value_length(r.get()) != 16)
        return std::nullopt;
    // left, right, top, bottom
    const auto *v = static_cast<const uint32_t *>(xcb_get_property_value(r.get()));
    return QMargins(int(v[0]), int(v[2]), int(v[1]), int(v[3]));
}

// The X connection, on the X11 platform itself: the offscreen one offers the interface
// without a display.
xcb_connection_t *x11Connection() {
    auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (!x11 || QGuiApplication::platformName() != QLatin1String("xcb"))
        return nullptr;
    return x11->connection();
}
} // namespace

void TellFrameFunctions(QWidget *window) {
    xcb_connection_t *c = x11Connection();
    if (!c)
        return;
    // Motif's flags, functions and decorations. Qt's own hints offer a resize handle to every
    // window and a system-menu icon to every window with a close box.
    constexpr uint32_t Functions = 1, Decorations = 2;
    constexpr uint32_t Move = 4, Minimise = 8, Close = 32;
    constexpr uint32_t Border = 2, Title = 8, Menu = 16, MinimiseButton = 32;
    const bool minimisable = window->windowFlags() & Qt::WindowMinimizeButtonHint;
    const uint32_t hints[5] = {Functions | Decorations,
                               Move | Close | (minimisable ? Minimise : 0),
                               Border | Title | (minimisable ? Menu | MinimiseButton : 0), 0, 0};
    const xcb_atom_t name = atom(c, "_MOTIF_WM_HINTS");
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, xcb_window_t(window->winId()), name, name, 32,
                        5, hints);
}

QMargins FrameExtents(QWidget *window) {
    xcb_connection_t *c = x11Connection();
    if (!c)
        return {};
    const auto w = xcb_window_t(window->winId());
    Reply<xcb_query_tree_reply_t> tree(xcb_query_tree_reply(c, xcb_query_tree(c, w), nullptr),
                                       &std::free);
    if (!tree)
        return {};
    const xcb_atom_t frameExtents = atom(c, "_NET_FRAME_EXTENTS");
    if (auto known = extents(c, w, frameExtents))
        return *known;
    // Ask the window manager for the frame it will give the window; it answers by setting
    // the property on the window, still unmapped.
    const xcb_atom_t request = atom(c, "_NET_REQUEST_FRAME_EXTENTS");
    if (!wmSupports(c, tree->root, request))
        return {};
    xcb_client_message_event_t ev = {};
    ev.response_type = XCB_CLIENT_MESSAGE;
    ev.format = 32;
    ev.window = w;
    ev.type = request;
    xcb_send_event(c, 0, tree->root,
                   XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                   reinterpret_cast<const char *>(&ev));
    xcb_flush(c);
    // The answer is a property change, whose event Qt's own reader takes; ask a few times
    // for the property instead, and place the window without a frame if none comes.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(500);
    while (std::chrono::steady_clock::now() < deadline) {
        if (auto answer = extents(c, w, frameExtents))
            return *answer;
        QThread::msleep(2);
    }
    return {};
}

std::size_t LargestWindowRequest() {
    xcb_connection_t *c = x11Connection();
    return c ? xcb_get_maximum_request_length(c) : SIZE_MAX;
}

void CentreOnDesktop(QWidget *window) {
    const QRect desk = QGuiApplication::primaryScreen()->virtualGeometry();
    // The frame is known before the window is mapped, so it appears in its place at once.
    // The window system counts device pixels, the window's geometry logical ones.
    const QMargins frame = FrameExtents(window) / window->devicePixelRatioF();
    const QSize outer = window->size().grownBy(frame);
    const QPoint client(desk.x() + std::max(0, (desk.width() - outer.width()) / 2) + frame.left(),
                        desk.y() + std::max(0, (desk.height() - outer.height()) / 2) + frame.top());
    window->setGeometry(QRect(client, window->size()));
}
} // namespace forms
