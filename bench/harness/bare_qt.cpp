// SPDX-License-Identifier: GPL-3.0-or-later
// The yardstick for start-up: the least a Qt Widgets program does to show a window. It
// ends once the window has been painted and the loop is about to wait, the moment the
// start-up probe ends the real program.
//
//   bench_bare_qt        one empty window
//   bench_bare_qt text   the same window with one captioned button, which makes Qt load
//                        its font database and a font, as any window with text must

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QPushButton>
#include <QWidget>

#include <cstring>

namespace {
class Window : public QWidget {
  public:
    bool painted = false;

  protected:
    void paintEvent(QPaintEvent *) override { painted = true; }
};
} // namespace

int main(int argc, char **argv) {
    const bool text = argc > 1 && std::strcmp(argv[1], "text") == 0;
    QApplication app(argc, argv);
    Window window;
    window.resize(377, 233);
    window.setWindowTitle(QStringLiteral("bare"));
    if (text)
        (new QPushButton(QStringLiteral("Vytvoř pokrmák"), &window))->setGeometry(224, 40, 137, 33);
    QObject::connect(
        QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::aboutToBlock, &app, [&] {
            if (window.painted)
                QMetaObject::invokeMethod(&app, &QApplication::quit, Qt::QueuedConnection);
        });
    window.show();
    return app.exec();
}
