/*
 * Gives files and folders that hold private data owner-only modes. The modes are widened to the
 * group when the containing folder is group-writable and not world-writable. groupShared decides
 * the mode. Each creating or rewriting function applies the mode when the file is created, and
 * applies it again where the umask may have narrowed it.
 */
#include "privatefiles.h"

#include "error.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tarvo {

namespace {

bool groupShared(const QString& folder) {
    struct stat st {};
    // An empty folder means the working directory. A folder that cannot be stat'ed counts as not
    // shared, which gives the narrower mode.
    return ::stat(QFile::encodeName(folder.isEmpty() ? QStringLiteral(".") : folder).constData(), &st) == 0 &&
           (st.st_mode & S_IWGRP) && !(st.st_mode & S_IWOTH); // /tmp is everyone's, not a group's
}

QString systemReason() {
    return QString::fromLocal8Bit(std::strerror(errno));
}

} // namespace

unsigned privateFileMode(const QString& folder) {
    return groupShared(folder) ? 0660 : 0600;
}

unsigned privateDirMode(const QString& folder) {
    return groupShared(folder) ? 0770 : 0700;
}

bool makePrivateDir(const QString& path) {
    const QString absolute = QDir::cleanPath(QDir(path).absolutePath());
    if (QFileInfo(absolute).isDir())
        return true;
    const QString parent = QFileInfo(absolute).absolutePath();
    // Missing parents are created first. At the root the parent equals the path, which ends the
    // recursion.
    if (parent != absolute && !makePrivateDir(parent))
        return false;
    const QByteArray name = QFile::encodeName(absolute);
    // EEXIST is tolerated, so a folder made by someone else between the isDir check and mkdir
    // still counts.
    if (::mkdir(name.constData(), privateDirMode(parent)) != 0 && errno != EEXIST)
        return false;
    ::chmod(name.constData(), privateDirMode(parent)); // whatever the umask took away
    return QFileInfo(absolute).isDir();
}

bool restrictToOwner(const QString& path) {
    const QByteArray name = QFile::encodeName(path);
    struct stat st {};
    if (::stat(name.constData(), &st) != 0)
        return false;
    // A file owned by someone else counts as done, since only its owner may change its mode.
    if (st.st_uid != ::geteuid())
        return true;
    const QString folder = QFileInfo(path).absolutePath();
    const unsigned wanted = S_ISDIR(st.st_mode) ? privateDirMode(folder) : privateFileMode(folder);
    // Setgid and sticky bits are carried over, so they survive the mode change.
    const unsigned keep = st.st_mode & (S_ISGID | S_ISVTX);
    if ((st.st_mode & 07777) == (wanted | keep))
        return true;
    return ::chmod(name.constData(), wanted | keep) == 0;
}

void createPrivateFile(const QString& path) {
    const QByteArray name = QFile::encodeName(path);
    const unsigned mode = privateFileMode(QFileInfo(path).absolutePath());
    const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    if (fd < 0) {
        // An existing file keeps its contents and its mode; nothing is changed.
        if (errno == EEXIST)
            return;
        throw Error(QStringLiteral("无法建立文件 %1: %2").arg(path, systemReason()));
    }
    ::fchmod(fd, mode);
    ::close(fd);
}

void writePrivateFile(const QString& path, const QByteArray& bytes) {
    QSaveFile file(path);
    const unsigned mode = privateFileMode(QFileInfo(path).absolutePath());
    QFileDevice::Permissions permissions = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
    // Group bits in the mode decide whether the temporary file also gets group read and write. The
    // permissions are set before any bytes are written.
    if (mode & 0060)
        permissions |= QFileDevice::ReadGroup | QFileDevice::WriteGroup;
    if (!file.open(QIODevice::WriteOnly) || !file.setPermissions(permissions) ||
        file.write(bytes) != bytes.size() || !file.commit())
        throw Error(QStringLiteral("无法写入文件 %1: %2").arg(path, file.errorString()));
}

} // namespace tarvo
