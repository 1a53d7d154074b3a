/*
 * Writes and removes a desktop entry in the session's autostart folder so the starter runs at
 * login. registerAutostart reads the current entry's Exec value through execValue and writes a new
 * entry only when that value is missing or blank. unregisterAutostart deletes the file only when
 * its trimmed Exec equals desktopExec of the given starter, so both functions depend on
 * desktopExec giving the same text for the same path. The new entry is written through QSaveFile,
 * so a failed write leaves the old file in place.
 */
#include "starter/autostart.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

namespace tarvo::starter {

namespace {

// The value of the first Exec line, untrimmed; null when there is none (or no file).
QString execValue(const QString& file) {
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    while (!f.atEnd()) {
        // readLine keeps the line break, so the returned value still ends in it; callers trim.
        const QString line = QString::fromUtf8(f.readLine());
        const qsizetype eq = line.indexOf(u'=');
        // The key is trimmed before it is compared, so "Exec = x" matches, while "TryExec=x" and a
        // line that starts with '=' do not.
        if (eq > 0 && line.left(eq).trimmed() == u"Exec")
            return line.mid(eq + 1);
    }
    return {};
}

// A string value of the desktop entry format: backslash and control characters escaped.
QString escapedString(const QString& text) {
    QString out;
    for (const QChar c : text) {
        if (c == u'\\')
            out += QStringLiteral("\\\\");
        else if (c == u'\n')
            out += QStringLiteral("\\n");
        else if (c == u'\t')
            out += QStringLiteral("\\t");
        else if (c == u'\r')
            out += QStringLiteral("\\r");
        else
            out += c;
    }
    return out;
}

} // namespace

QString autostartEntryFile() {
    QString config = qEnvironmentVariable("XDG_CONFIG_HOME");
    // A missing or relative XDG_CONFIG_HOME falls back to ~/.config.
    if (config.isEmpty() || QDir::isRelativePath(config)) // the format ignores relative ones
        config = QDir::homePath() + QStringLiteral("/.config");
    return config + QStringLiteral("/autostart/quillet.desktop");
}

QString desktopExec(const QString& program) {
    QString quoted = QStringLiteral("\"");
    // Characters the shell treats specially get a backslash and % is doubled; then escapedString
    // doubles every backslash. For example /opt/x$y becomes "/opt/x\$y" and then "/opt/x\\$y", and
    // 50% becomes 50%%.
    for (const QChar c : program) {
        if (c == u'"' || c == u'`' || c == u'$' || c == u'\\')
            quoted += u'\\';
        quoted += c;
        if (c == u'%')
            quoted += u'%';
    }
    quoted += u'"';
    return escapedString(quoted);
}

Autostart registerAutostart(const QString& starterFile) {
    const QString file = autostartEntryFile();
    // Any non-blank Exec counts as an entry to keep, even one that points at another program.
    if (!execValue(file).trimmed().isEmpty())
        return Autostart::Kept;
    const QFileInfo starter(starterFile);
    const QByteArray entry =
        QStringLiteral("[Desktop Entry]\n"
                       "Type=Application\n"
                       "Name=数据库服务器\n"
                       "Comment=Vardel 的私有数据库服务器 (Quillet)\n"
                       "Exec=%1\n"
                       "Path=%2\n"
                       "Terminal=false\n"
                       "NoDisplay=true\n")
            .arg(desktopExec(starter.absoluteFilePath()), escapedString(starter.absolutePath()))
            .toUtf8();
    if (!QDir().mkpath(QFileInfo(file).absolutePath()))
        return Autostart::Failed;
    QSaveFile out(file);
    // The file is replaced only when commit succeeds; a short write also fails here.
    if (!out.open(QIODevice::WriteOnly) || out.write(entry) != entry.size() || !out.commit())
        return Autostart::Failed;
    return Autostart::Written;
}

bool unregisterAutostart(const QString& starterFile) {
    const QString file = autostartEntryFile();
    // The comparison is exact: an entry whose command is spelled differently is left alone, and
    // false is returned.
    if (execValue(file).trimmed() != desktopExec(QFileInfo(starterFile).absoluteFilePath()))
        return false;
    return QFile::remove(file);
}

} // namespace tarvo::starter
