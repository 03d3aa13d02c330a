// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Faults from outside the program, for any test: child processes that save
// under a file size limit, as another user or until they are killed; private mounts of
// small or read-only file systems; and byte-exact looks at the files left behind.

#include "files.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstddef>
#include <functional>
#include <string>

namespace faults {

// Names in `folder` that a save may leave behind: anything but the given names.
QStringList strayFiles(const QString &folder, const QStringList &expected);

// Runs `work` in a forked child (no Qt there: plain calls only) and returns what it
// returned, or a description of how the child died. The child leaves with _exit, so no
// destructor of the test process runs twice.
struct ChildResult {
    bool exited = false; // ended by _exit, not by a signal
    std::string output;  // what `work` returned
};
ChildResult runInChild(const std::function<std::string()> &work);

// A folder of its own under the system's temporary folder, mode 0755, so that a child
// running as another user reaches it wherever the test itself runs; removed with the
// object, also when the test fails half way.
class SharedFolder {
  public:
    explicit SharedFolder(const char *prefix);
    ~SharedFolder();
    SharedFolder(const SharedFolder &) = delete;
    SharedFolder &operator=(const SharedFolder &) = delete;
    bool isValid() const { return !path_.isEmpty(); }
    const QString &path() const { return path_; }

  private:
    QString path_;
};

// The user nobody's ids, for a child that must not be root.
bool nobody(unsigned *uid, unsigned *gid);
// In the child: becomes nobody for good; false on failure.
bool becomeNobody();
// Runs `work` in a forked child that has become nobody and works in `folder` (a
// SharedFolder's, which nobody reaches wherever the test runs), never in the test's own
// folder; the test process keeps its user whatever happens. "cannot become nobody" or
// "cannot enter FOLDER" when the child cannot start its work.
ChildResult runAsNobody(const QString &folder, const std::function<std::string()> &work);

// Gives this thread a mount namespace of its own, so mounts made by the test vanish with
// it and are never seen outside. Needs root (CAP_SYS_ADMIN); false otherwise.
bool privateMounts(QString *why);
// A tmpfs of `bytes` at `folder` (made if missing); false with the reason.
bool mountTmpfs(const QString &folder, qint64 bytes, QString *why);
// Makes a mount read-only in place.
bool remountReadOnly(const QString &folder, QString *why);
bool unmount(const QString &folder);

// Holds the process's address space to what it uses now plus `headroom` bytes (RLIMIT_AS):
// an allocation beyond that fails as it would when memory runs out.
bool limitAddressSpaceGrowth(std::size_t headroom);

// The list text of `count` names, each from `pattern` with %1 the running number.
QByteArray manyNames(int count, const char *pattern);

} // namespace faults
