// SPDX-License-Identifier: GPL-3.0-or-later
// Save and load through real files in a scratch folder. The first input byte picks the
// situation (a file there already or not, a symbolic link in its place, its permission
// bits); the rest is the file's old content or the list's text. The laws: a load changes
// no byte of the file; a save leaves exactly the list's bytes, keeps a link a link and the
// permission bits as they were, refuses a file with no write bit and leaves it alone, and
// leaves no temporary file behind; the saved file loads back as the same list.
#include "core/sortedstrings.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace {

// Absolute paths in a scratch folder: libFuzzer's own paths stay relative to where it was
// started.
std::string Folder, ListFile, RealFolder, LinkTarget;

[[noreturn]] void broken(const char *law) {
    std::fprintf(stderr, "law broken: %s\n", law);
    std::abort();
}

void check(bool ok, const char *law) {
    if (!ok)
        broken(law);
}

std::string readRaw(const std::string &path) {
    std::string bytes;
    int fd = ::open(path.c_str(), O_RDONLY);
    check(fd >= 0, "the file can be read back");
    char buffer[65536];
    ssize_t n;
    while ((n = ::read(fd, buffer, sizeof buffer)) > 0)
        bytes.append(buffer, std::size_t(n));
    ::close(fd);
    return bytes;
}

void writeRaw(const std::string &path, std::string_view bytes, mode_t mode) {
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    check(fd >= 0 && ::write(fd, bytes.data(), bytes.size()) == ssize_t(bytes.size()),
          "the old file can be set up");
    ::fchmod(fd, mode);
    ::close(fd);
}

std::vector<std::string> entries(const std::string &folder) {
    std::vector<std::string> out;
    if (DIR *d = ::opendir(folder.c_str())) {
        while (dirent *e = ::readdir(d))
            if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0)
                out.emplace_back(e->d_name);
        ::closedir(d);
    }
    return out;
}

void emptyScratch() {
    for (const std::string &name : entries(RealFolder))
        ::unlink((RealFolder + "/" + name).c_str());
    for (const std::string &name : entries(Folder))
        if (name != "real")
            ::unlink((Folder + "/" + name).c_str());
}

bool sameNames(const TSortedStrings &a, const TSortedStrings &b) {
    if (a.Count() != b.Count())
        return false;
    for (int i = 0; i < a.Count(); ++i)
        if (a.Name(i) != b.Name(i))
            return false;
    return true;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    // A folder of its own on a memory file system where there is one: every save syncs.
    std::string base = "/dev/shm";
    struct stat st;
    if (::stat(base.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || ::access(base.c_str(), W_OK) != 0)
        base = "/tmp";
    Folder = base + "/pokrmak-fuzz-XXXXXX";
    if (!::mkdtemp(Folder.data()))
        broken("a scratch folder can be made");
    ListFile = Folder + "/maso.dat";
    RealFolder = Folder + "/real";
    LinkTarget = RealFolder + "/maso.dat";
    if (::mkdir(RealFolder.c_str(), 0755) != 0)
        broken("a scratch folder can be made");
    std::atexit([] {
        emptyScratch();
        ::rmdir(RealFolder.c_str());
        ::rmdir(Folder.c_str());
    });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    if (size == 0)
        return 0;
    const unsigned flags = data[0];
    const std::string_view bytes(reinterpret_cast<const char *>(data) + 1, size - 1);
    const bool exists = flags & 1;
    const bool viaLink = flags & 2;
    static const mode_t Modes[] = {0644, 0600, 0640, 0444};
    const mode_t mode = Modes[(flags >> 2) & 3];
    const bool writable = mode & 0222;

    emptyScratch();
    const std::string &file = viaLink ? LinkTarget : ListFile;
    if (viaLink)
        check(::symlink("real/maso.dat", ListFile.c_str()) == 0, "the link can be set up");

    TSortedStrings list;
    // A zero byte ends the text: such a file loads in part and is never saved over.
    bool cut = false;
    if (exists) {
        writeRaw(file, bytes, mode);
        try {
            list.LoadFromFile(ListFile);
        } catch (const EReadError &) {
            cut = true;
        }
        check(cut == (bytes.find('\0') != std::string_view::npos),
              "only a file with a zero byte loads in part");
        check(readRaw(file) == bytes, "a load changes no byte of the file");
    } else {
        list.Add("left alone");
        try {
            list.LoadFromFile(ListFile);
            broken("a missing file loads");
        } catch (const EFOpenError &) {
        }
        check(list.Count() == 1 && list.Name(0) == "left alone",
              "a failed load leaves the list untouched");
        list.SetText(bytes);
    }

    const std::string text = list.GetText();
    bool refused = false;
    try {
        list.SaveToFile(ListFile);
    } catch (const EFCreateError &e) {
        check(e.Message == (cut ? "Cannot save file " + ListFile + ": it was not read whole"
                                : "Cannot create file " + ListFile),
              "the refusal names the file as it was given");
        refused = true;
    }
    check(refused == (exists && (cut || !writable)),
          "only a file without a write bit, or not read whole, is refused");

    struct stat st;
    check(::lstat(ListFile.c_str(), &st) == 0 && S_ISLNK(st.st_mode) == viaLink,
          "a link stays a link and a file a file");
    check(::stat(file.c_str(), &st) == 0 && S_ISREG(st.st_mode), "the file is a regular file");
    if (exists)
        check((st.st_mode & 07777) == mode, "the permission bits are kept");
    check(readRaw(file) == (refused ? std::string(bytes) : text),
          "the file holds the saved bytes, or its old ones when refused");
    // The folder holds the list file and the link's folder, nothing else.
    check(entries(Folder).size() == 2 && entries(RealFolder).size() == (viaLink ? 1u : 0u),
          "no temporary file is left behind");

    if (!refused) {
        TSortedStrings back;
        back.LoadFromFile(ListFile);
        check(sameNames(back, list), "the saved file loads as the same list");
    }
    return 0;
}
