// SPDX-License-Identifier: GPL-3.0-or-later
#include "private_display.h"

#include <QByteArray>
#include <QDeadlineTimer>
#include <QProcess>
#include <QStringList>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {
int spawn(const char *program, std::initializer_list<const char *> args, int keepFd = -1) {
    const pid_t pid = ::fork();
    if (pid == 0) {
        // Gone with the test, even when it crashes.
        ::prctl(PR_SET_PDEATHSIG, SIGTERM);
        std::vector<char *> argv{const_cast<char *>(program)};
        for (const char *a : args)
            argv.push_back(const_cast<char *>(a));
        argv.push_back(nullptr);
        // Quiet: the test's output is its own.
        if (FILE *null = std::fopen("/dev/null", "w")) {
            ::dup2(fileno(null), STDOUT_FILENO);
            ::dup2(fileno(null), STDERR_FILENO);
        }
        for (int fd = 3; fd < 1024; ++fd)
            if (fd != keepFd)
                ::close(fd);
        ::execvp(program, argv.data());
        ::_exit(127);
    }
    return pid;
}

void stop(int pid) {
    if (pid <= 0)
        return;
    ::kill(pid, SIGTERM);
    ::waitpid(pid, nullptr, 0);
}
} // namespace

PrivateDisplay::PrivateDisplay() {
    int fds[2];
    if (::pipe(fds) != 0) {
        error_ = QStringLiteral("pipe failed");
        return;
    }
    const std::string fd = std::to_string(fds[1]);
    server_ = spawn(
        "Xvfb",
        {"-displayfd", fd.c_str(), "-screen", "0", "1280x800x24", "-nolisten", "tcp", "-noreset"},
        fds[1]);
    ::close(fds[1]);
    QByteArray display;
    char c;
    while (::read(fds[0], &c, 1) == 1 && c != '\n')
        display += c;
    ::close(fds[0]);
    if (display.isEmpty()) {
        error_ = QStringLiteral("Xvfb did not start (Debian package xvfb)");
        return;
    }
    ::setenv("DISPLAY", (":" + display).constData(), 1);
    ::setenv("QT_QPA_PLATFORM", "xcb", 1);
    ::unsetenv("WAYLAND_DISPLAY");
    // No session bus: this display has none of its own, and the machine's is not the test's.
    ::setenv("DBUS_SESSION_BUS_ADDRESS", "disabled:", 1);
    manager_ = spawn("openbox", {"--sm-disable"});
    // openbox has taken over once it names itself on the root window: a moment, or many
    // seconds on a machine busy on every core.
    for (QDeadlineTimer deadline(45000); !deadline.hasExpired();) {
        QProcess xprop;
        xprop.start(QStringLiteral("xprop"), {"-root", "_NET_SUPPORTING_WM_CHECK"});
        xprop.waitForFinished(5000);
        if (xprop.readAllStandardOutput().contains("window id"))
            return;
        int status = 0;
        if (::waitpid(manager_, &status, WNOHANG) == manager_) {
            manager_ = -1;
            error_ = QStringLiteral("openbox did not start (Debian package openbox)");
            return;
        }
        ::usleep(25000);
    }
    error_ = QStringLiteral("openbox did not take over the display within 45 s");
}

PrivateDisplay::~PrivateDisplay() {
    stop(manager_);
    stop(server_);
}

QString windowProperties(unsigned long window, const QStringList &names) {
    QProcess xprop;
    xprop.start(QStringLiteral("xprop"),
                QStringList{"-notype", "-len", "16777216", "-id", QString::number(window)} + names);
    if (!xprop.waitForFinished(10000))
        return QStringLiteral("xprop did not answer (Debian package x11-utils)");
    return QString::fromUtf8(xprop.readAllStandardOutput() + xprop.readAllStandardError());
}
