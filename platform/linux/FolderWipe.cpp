#include "platform/FolderWipe.h"

#include "platform/linux/Posix.h"

#include <QByteArray>
#include <QFile>
#include <QLoggingCategory>
#include <QStringDecoder>

#include <cstdio>
#include <dirent.h>
#include <fcntl.h>
#include <optional>
#include <set>
#include <sys/stat.h>
#include <utility>
#include <vector>

Q_LOGGING_CATEGORY(lcWipe, "tavolin.folders")

namespace tavolin {

namespace {

using posix::UniqueFd;

constexpr int DirectoryFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

struct Identity
{
    dev_t device = 0;
    ino_t inode = 0;
    auto operator<=>(const Identity &) const = default;
};

Identity identityOf(const struct stat &st)
{
    return {st.st_dev, st.st_ino};
}

// A name as the log shows it: text when it is UTF-8, else every byte above ASCII as \xNN.
QString printable(const QByteArray &bytes)
{
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = decoder(bytes);
    if (!decoder.hasError()) {
        return text;
    }
    QString escaped;
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        escaped += byte < 0x80 ? QString(QLatin1Char(c)) : QStringLiteral("\\x%1").arg(byte, 2, 16, QLatin1Char('0'));
    }
    return escaped;
}

// Gives the owner read, write and search on the folder `name` in `parent`, which the caller
// could not open. Opened first as a path without following a link and only as a folder, so the
// mode that changes is always that of a folder in the tree, never of a file or a link's target.
bool openUpFolder(int parent, const char *name)
{
    const UniqueFd folder(posix::retryOnEintr([&] {
        return ::openat(parent, name, O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    }));
    struct stat st
    { };
    if (!folder || ::fstat(folder.get(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        return false;
    }
    if ((st.st_mode & S_IRWXU) == S_IRWXU) {
        return false;
    }
    // fchmod() does not take a path descriptor; its /proc link reaches the same folder.
    char link[64];
    std::snprintf(link, sizeof(link), "/proc/self/fd/%d", folder.get());
    return ::chmod(link, (st.st_mode & 07777) | S_IRWXU) == 0;
}

// Opens the folder `name` in `parent` for reading and deleting, widening its mode if need be.
UniqueFd openFolder(int parent, const char *name)
{
    auto open = [&] {
        return UniqueFd(posix::retryOnEintr([&] {
            return ::openat(parent, name, DirectoryFlags);
        }));
    };
    UniqueFd fd = open();
    if (!fd && errno == EACCES && openUpFolder(parent, name)) {
        fd = open();
    }
    if (!fd) {
        return fd;
    }
    // Entries can be deleted only with write and search access to their folder.
    struct stat st
    { };
    if (::faccessat(fd.get(), ".", W_OK | X_OK, AT_EACCESS) != 0 && ::fstat(fd.get(), &st) == 0) {
        ::fchmod(fd.get(), (st.st_mode & 07777) | S_IRWXU);
    }
    return fd;
}

class Walk
{
public:
    explicit Walk(QByteArray top)
        : m_top(std::move(top))
    { }

    FolderWipeCounts run()
    {
        UniqueFd current = openFolder(AT_FDCWD, m_top.constData());
        if (!current) {
            fail(QByteArray(), "cannot open folder");
            return m_counts;
        }
        for (;;) {
            struct stat st
            { };
            if (::fstat(current.get(), &st) != 0) {
                fail(path(), "cannot read folder");
                return m_counts;
            }
            const Identity here = identityOf(st);
            const std::optional<QByteArray> next = emptyFiles(current.get(), here);
            if (next) {
                UniqueFd child = openFolder(current.get(), next->constData());
                if (!child) {
                    if (errno == ENOTDIR || errno == ELOOP) {
                        // Replaced by a file or a link meanwhile: it goes as one.
                        removeEntry(current.get(), here, *next);
                    } else if (errno != ENOENT) {
                        giveUp(here, *next, "cannot open folder");
                    }
                    continue;
                }
                m_stack.push_back({*next, here});
                current = std::move(child);
                continue;
            }
            if (m_stack.empty()) {
                return m_counts;
            }
            // Back up through "..", which must still be the folder we came down from: a folder
            // moved elsewhere meanwhile would lead the walk out of the tree.
            UniqueFd parent(posix::retryOnEintr([&] {
                return ::openat(current.get(), "..", DirectoryFlags);
            }));
            struct stat up
            { };
            if (!parent || ::fstat(parent.get(), &up) != 0 || identityOf(up) != m_stack.back().parent) {
                fail(path(), "folder moved during the wipe, stopped at");
                return m_counts;
            }
            const Level left = m_stack.back();
            m_stack.pop_back();
            current = std::move(parent);
            if (::unlinkat(current.get(), left.name.constData(), AT_REMOVEDIR) == 0) {
                ++m_counts.removed;
            } else if (errno != ENOENT) {
                giveUp(left.parent, left.name, "cannot remove folder");
            }
        }
    }

private:
    struct Level
    {
        QByteArray name; // in its parent
        Identity parent;
    };

    // Deletes every entry of the folder that is not a folder, and returns the first subfolder
    // still to be walked, if any.
    std::optional<QByteArray> emptyFiles(int folder, const Identity &here)
    {
        const int listing = posix::retryOnEintr([&] {
            return ::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        });
        DIR *dir = listing >= 0 ? ::fdopendir(listing) : nullptr;
        if (!dir) {
            if (listing >= 0) {
                ::close(listing);
            }
            fail(path(), "cannot list folder");
            return std::nullopt;
        }
        std::optional<QByteArray> subfolder;
        while (const dirent *entry = ::readdir(dir)) {
            const QByteArray name(entry->d_name);
            if (name == "." || name == ".." || m_givenUp.count({here, name})) {
                continue;
            }
            bool isFolder = entry->d_type == DT_DIR;
            if (entry->d_type == DT_UNKNOWN) {
                struct stat st
                { };
                isFolder = ::fstatat(folder, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode);
            }
            if (isFolder) {
                if (!subfolder) {
                    subfolder = name;
                }
                continue;
            }
            if (!removeEntry(folder, here, name) && !subfolder) {
                subfolder = name; // became a folder meanwhile
            }
        }
        ::closedir(dir);
        return subfolder;
    }

    // Deletes a file or a link; false only when the entry turned out to be a folder.
    bool removeEntry(int folder, const Identity &here, const QByteArray &name)
    {
        if (::unlinkat(folder, name.constData(), 0) == 0) {
            ++m_counts.removed;
        } else if (errno == EISDIR) {
            return false;
        } else if (errno != ENOENT) {
            giveUp(here, name, "cannot remove");
        }
        return true;
    }

    // Logs a failure of the last call and never tries the entry again.
    void giveUp(const Identity &folder, const QByteArray &name, const char *what, int error = errno)
    {
        m_givenUp.insert({folder, name});
        fail(path() + '/' + name, what, error);
    }

    void fail(const QByteArray &item, const char *what, int error = errno)
    {
        ++m_counts.failed;
        qCWarning(lcWipe).noquote() << what << printable(m_top + item) << "-" << posix::errnoText(error);
    }

    // The path of the current folder below the top, for the log.
    QByteArray path() const
    {
        QByteArray p;
        for (const Level &level : m_stack) {
            p += '/' + level.name;
        }
        return p;
    }

    QByteArray m_top;
    FolderWipeCounts m_counts;
    std::vector<Level> m_stack;
    std::set<std::pair<Identity, QByteArray>> m_givenUp; // (folder, name) that failed once
};

} // namespace

FolderWipeCounts wipeFolder(const QString &folder, WipeMode mode)
{
    const QByteArray top = QFile::encodeName(folder);
    FolderWipeCounts counts = Walk(top).run();
    if (mode == WipeMode::ContentsAndFolder) {
        if (::rmdir(top.constData()) == 0) {
            ++counts.removed;
        } else {
            ++counts.failed;
            qCWarning(lcWipe).noquote() << "cannot remove folder" << printable(top) << "-" << posix::errnoText();
        }
    }
    return counts;
}

} // namespace tavolin
