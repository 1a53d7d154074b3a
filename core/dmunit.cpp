// Application-wide values, the program folder and the services of the data module's unit.
#include "dm.h"

#include "platform/text/error.h"

#include <QCoreApplication>
#include <QDir>
#include <QObject>
#include <QVariant>
#include <QWidget>

QString ProgramVersion;
QString DatabaseName;
QString CurrentUserCode;
QString CurrentUserName;
QString BackupFolder;

// Set only through SetProgramDir. While it is empty, ProgramDir falls back to the
// TARVO_PROGRAM_DIR environment variable and then to the executable's folder.
static QString g_programDir;

// Each call resolves the folder again, so a later SetProgramDir or environment change takes effect
// at once. A trailing slash is chopped unless the path is a single character, so "/opt/app/" gives
// "/opt/app" and a lone "/" is kept.
QString ProgramDir() {
    QString dir = g_programDir;
    if (dir.isEmpty())
        dir = qEnvironmentVariable("TARVO_PROGRAM_DIR");
    if (dir.isEmpty())
        dir = QCoreApplication::applicationDirPath();
    dir = QDir::cleanPath(dir);
    if (dir.size() > 1 && dir.endsWith(QLatin1Char('/')))
        dir.chop(1);
    return dir;
}

// An empty dir brings back the environment and executable fallbacks.
void SetProgramDir(const QString& dir) {
    g_programDir = dir;
}

// relative is appended as it stands, with no cleaning: ProgramFile("a.ini") under "/opt/app" gives
// "/opt/app/a.ini".
QString ProgramFile(const QString& relative) {
    return ProgramDir() + QLatin1Char('/') + relative;
}

// Opens sql on a fresh query (on DM's connection); throws what the query throws.
static void openScratch(Query& q, const QString& sql) {
    // Without a data module the error carries the sql, and callers catch it like any query
    // failure.
    if (!DM)
        throw tarvo::Error(QStringLiteral("数据模块未创建"), sql);
    q.setSql(sql);
    q.open();
}

// Callers get one of four texts: open failure, in use (at least one matching row), normal, or
// other error. value is quoted through QuotedStr, while table and field are trimmed and inserted
// as they stand.
QString CheckInUse(const QString& table, const QString& field, const QString& value) {
    try {
        const QString t = table.trimmed();
        Query q;
        try {
            openScratch(q, QStringLiteral("SELECT 1 FROM ") + t + QStringLiteral(" WHERE ") +
                               field.trimmed() + QLatin1Char('=') + QuotedStr(value.trimmed()));
        } catch (const std::exception&) {
            return QStringLiteral("打开") + t + QStringLiteral("表失败!");
        }
        if (q.rowCount() > 0)
            return QStringLiteral("该数据在 ") + t + QStringLiteral(" 表中已被使用,不能删除!");
        return QStringLiteral("正常");
    } catch (...) {
        return QStringLiteral("其它错误");
    }
}

// The three tests run in order: enabled admin user, direct grant (iFlag=1), grant through one of
// the user's roles (iFlag=2). The first test that returns a row answers true, and the later
// queries are not run.
bool HasRight(const QString& userCode, const QString& actionCode) {
    const QString user = QuotedStr(userCode.trimmed());
    const QString action = QuotedStr(actionCode.trimmed());
    const QString tests[] = {
        QStringLiteral("SELECT 1 FROM tUser WHERE bUsed=1 AND bAdmin=1 AND cUCode=") + user,
        QStringLiteral("SELECT 1 FROM tURAuth WHERE iFlag=1 AND cURCode=") + user +
            QStringLiteral(" AND cACode=") + action,
        QStringLiteral(
            "SELECT 1 FROM tURAuth WHERE iFlag=2 AND cURCode IN (SELECT cRCode FROM tUserRole WHERE "
            "cUCode=") +
            user + QStringLiteral(") AND cACode=") + action,
    };
    // One try covers all three tests, so an exception in an earlier test skips the later ones and
    // the result is false.
    try {
        for (const QString& sql : tests) {
            Query q;
            openScratch(q, sql);
            if (q.rowCount() > 0)
                return true;
        }
    } catch (...) {
    }
    return false;
}

// ToolButton1 and 2 are enabled only while editing, the rest only while browsing. Buttons not
// listed or not found are left as they are.
void SetToolButtons(QWidget* screen, bool browsing) {
    if (!screen)
        return;
    struct Button {
        const char* name;
        bool enabledWhenBrowsing;
    };
    static const Button buttons[] = {
        {"ToolButton1", false}, {"ToolButton2", false}, {"ToolButton4", true}, {"ToolButton5", true},
        {"ToolButton6", true},  {"ToolButton8", true},  {"ToolButton9", true}, {"ToolButton10", true},
    };
    for (const Button& b : buttons) {
        // findChild searches recursively. Setting the "enabled" property works for any object that
        // has one.
        if (QObject* o = screen->findChild<QObject*>(QLatin1String(b.name)))
            o->setProperty("enabled", b.enabledWhenBrowsing == browsing);
    }
}

// prefix must end and suffix must start with a quote. Both bare quotes are replaced by
// QuotedStr(value), so prefix "…c='", value "ab" and suffix "'" give "…c=" + QuotedStr("ab"). A
// malformed pair or a failure counts as exceeding.
bool RecordCountExceeds(const QString& prefix, const QString& value, const QString& suffix, int limit) {
    try {
        if (!prefix.endsWith(QLatin1Char('\'')) || !suffix.startsWith(QLatin1Char('\'')))
            return true;
        Query q;
        openScratch(q, prefix.chopped(1) + QuotedStr(value) + suffix.mid(1));
        // The comparison is strict: with limit 0, a single row already returns true.
        return q.rowCount() > limit;
    } catch (...) {
        return true;
    }
}
