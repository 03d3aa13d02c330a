// SPDX-License-Identifier: GPL-3.0-or-later
#include "faults.h"

#include <QDir>
#include <QFile>

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace faults {

QStringList strayFiles(const QString &folder, const QStringList &expected) {
    QStringList stray;
    for (const QString &name : QDir(folder).entryList(QDir::AllEntries | QDir::Hidden |
                                                      QDir::System | QDir::NoDotAndDotDot))
        if (!expected.contains(name))
            stray << name;
    return stray;
}

ChildResult runInChild(const std::function<std::string()> &work) {
    int pipeFds[2];
    if (::pipe(pipeFds) != 0)
        return {false, "pipe failed"};
    const pid_t pid = ::fork();
    if (pid < 0)
        return {false, "fork failed"};
    if (pid == 0) {
        ::close(pipeFds[0]);
        std::string out;
        try {
            out = work();
        } catch (const std::exception &e) {
            out = std::string("unexpected exception: ") + e.what();
        }
        const char *p = out.data();
        std::size_t left = out.size();
        while (left > 0) {
            ssize_t n = ::write(pipeFds[1], p, left);
            if (n <= 0)
                break;
            p += n;
            left -= std::size_t(n);
        }
        ::_exit(0);
    }
    ::close(pipeFds[1]);
    ChildResult result;
    char buffer[4096];
    ssize_t n;
    while ((n = ::read(pipeFds[0], buffer, sizeof buffer)) != 0) {
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            break;
        result.output.append(buffer, std::size_t(n));
    }
    ::close(pipeFds[0]);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    result.exited = WIFEXITED(status);
    if (!result.exited)
        result.output += " [child killed by signal " + std::to_string(WTERMSIG(status)) + "]";
    return result;
}

SharedFolder::SharedFolder(const char *prefix) {
    QByteArray made = QFile::encodeName(QDir::tempPath()) + '/' + prefix + "-XXXXXX";
    if (::mkdtemp(made.data()) && ::chmod(made.constData(), 0755) == 0)
        path_ = QFile::decodeName(made);
}

SharedFolder::~SharedFolder() {
    if (!path_.isEmpty())
        QDir(path_).removeRecursively();
}

bool nobody(unsigned *uid, unsigned *gid) {
    const passwd *pw = ::getpwnam("nobody");
    if (!pw)
        return false;
    *uid = pw->pw_uid;
    *gid = pw->pw_gid;
    return true;
}

bool becomeNobody() {
    unsigned uid, gid;
    return nobody(&uid, &gid) && ::setgroups(0, nullptr) == 0 && ::setgid(gid) == 0 &&
           ::setuid(uid) == 0 && ::geteuid() == uid;
}

ChildResult runAsNobody(const QString &folder, const std::function<std::string()> &work) {
    const std::string where = QFile::encodeName(folder).toStdString();
    return runInChild([&]() -> std::string {
        if (!becomeNobody())
            return "cannot become nobody";
        if (::chdir(where.c_str()) != 0)
            return "cannot enter " + where;
        return work();
    });
}

bool privateMounts(QString *why) {
    if (::geteuid() != 0) {
        *why = QStringLiteral("needs root for mounts");
        return false;
    }
    if (::unshare(CLONE_NEWNS) != 0 ||
        ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
        *why = QStringLiteral("no mount namespace here: %1")
                   .arg(QString::fromLocal8Bit(std::strerror(errno)));
        return false;
    }
    return true;
}

bool mountTmpfs(const QString &folder, qint64 bytes, QString *why) {
    QDir().mkpath(folder);
    const QByteArray options = "size=" + QByteArray::number(bytes) + ",mode=0777";
    if (::mount("tmpfs", QFile::encodeName(folder).constData(), "tmpfs", 0, options.constData()) !=
        0) {
        *why = QStringLiteral("mount tmpfs on %1: %2")
                   .arg(folder, QString::fromLocal8Bit(std::strerror(errno)));
        return false;
    }
    return true;
}

bool remountReadOnly(const QString &folder, QString *why) {
    if (::mount(nullptr, QFile::encodeName(folder).constData(), nullptr, MS_REMOUNT | MS_RDONLY,
                nullptr) != 0) {
        *why = QStringLiteral("remount %1 read-only: %2")
                   .arg(folder, QString::fromLocal8Bit(std::strerror(errno)));
        return false;
    }
    return true;
}

bool unmount(const QString &folder) {
    return ::umount2(QFile::encodeName(folder).constData(), MNT_DETACH) == 0;
}

QByteArray manyNames(int count, const char *pattern) {
    QByteArray text;
    for (int i = 0; i < count; ++i)
        text += QString::fromLatin1(pattern).arg(i).toLatin1() + "\r\n";
    return text;
}

bool limitAddressSpaceGrowth(std::size_t headroom) {
    std::size_t vmKb = 0;
    if (FILE *status = std::fopen("/proc/self/status", "r")) {
        char line[256];
        while (std::fgets(line, sizeof line, status))
            if (std::sscanf(line, "VmSize: %zu kB", &vmKb) == 1)
                break;
        std::fclose(status);
    }
    const rlim_t bytes = rlim_t(vmKb) * 1024 + headroom;
    const rlimit limit{bytes, bytes};
    return vmKb > 0 && ::setrlimit(RLIMIT_AS, &limit) == 0;
}

} // namespace faults
