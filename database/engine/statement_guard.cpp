#include "statement_guard.h"

#include "sqlite_engine.h"

#include <QSet>

#include <sqlite3.h>

namespace tarvo::db {

namespace {

// Checks run in order, so "DATETIME" or "TIMESTAMP" is DateTime before any other test.
// "VARCHAR(20)" contains CHAR and is Text. An INTEGER or INT primary key is Other, not Int. Any
// type not listed, such as "IMAGE", is Other.
tsql::ColumnInfo::Kind kindOf(const QString& declared, bool primaryKey) {
    using Kind = tsql::ColumnInfo::Kind;
    const QString t = declared.trimmed().toUpper();
    if (t.contains(QStringLiteral("DATE")) || t.contains(QStringLiteral("TIME"))) {
        return Kind::DateTime;
    }
    if (t == QStringLiteral("INTEGER") || t == QStringLiteral("INT")) {
        return primaryKey ? Kind::Other : Kind::Int;
    }
    if (t == QStringLiteral("REAL") || t == QStringLiteral("DECIMAL(18,2)")) {
        return Kind::Decimal;
    }
    if (t.startsWith(QStringLiteral("TEXT")) || t.contains(QStringLiteral("CHAR"))) {
        return Kind::Text;
    }
    return t == QStringLiteral("BLOB") ? Kind::Bytes : Kind::Other;
}

// The prefix is compared without regard to case, so "TARVO_login" also counts.
bool isEngineTable(const char* name) {
    return name && sqlite3_strnicmp(name, "tarvo_", 6) == 0;
}

int authorize(void* data, int action, const char* a, const char*, const char*, const char*) {
    if (!*static_cast<const bool*>(data)) {
        return SQLITE_OK;
    }
    switch (action) {
    case SQLITE_PRAGMA:
    case SQLITE_ATTACH:
    case SQLITE_DETACH:
        return SQLITE_DENY;
    case SQLITE_READ:
    case SQLITE_INSERT:
    case SQLITE_UPDATE:
    case SQLITE_DELETE:
    case SQLITE_DROP_TABLE:
    case SQLITE_ALTER_TABLE:
    case SQLITE_CREATE_INDEX:
    case SQLITE_CREATE_TRIGGER:
        // Only the first name argument the engine passes is checked against the prefix.
        return isEngineTable(a) ? SQLITE_DENY : SQLITE_OK;
    default:
        return SQLITE_OK;
    }
}

} // namespace

// A table with no columns, or one that does not exist, is cached as an empty list as well.
QList<tsql::ColumnInfo> SchemaCatalog::columns(const QString& table) const {
    const QString key = table.toLower();
    const auto it = m_columns.constFind(key);
    if (it != m_columns.constEnd()) {
        return *it;
    }
    QList<tsql::ColumnInfo> out;
    Statement st(m_db, QStringLiteral("SELECT name, type, pk FROM pragma_table_info(?)"));
    st.bind(1, table);
    while (st.step()) {
        const auto text = [&](int c) {
            return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st.get(), c)));
        };
        const bool pk = sqlite3_column_int(st.get(), 2) > 0;
        tsql::ColumnInfo c{text(0), kindOf(text(1), pk),
                           pk && text(1).compare(u"INTEGER", Qt::CaseInsensitive) == 0};
        out.append(c);
    }
    m_columns.insert(key, out);
    return out;
}

void SchemaCatalog::refresh() {
    // m_schemaVersion starts at -1, so the first refresh always clears the cache.
    const qint64 version = scalarInt(m_db, QStringLiteral("PRAGMA schema_version"));
    if (version != m_schemaVersion) {
        m_columns.clear();
        m_schemaVersion = version;
    }
}

void installGuard(sqlite3* db, const bool* callerStatement) {
    // The pointer is kept by the engine, so the flag must outlive the handle or the next
    // authorizer change.
    sqlite3_set_authorizer(db, authorize, const_cast<bool*>(callerStatement));
}

QString describePrepareError(sqlite3* db, const QByteArray& utf8, const QString& engineMessage) {
    static const QSet<QByteArray> starters = {"select", "insert", "update", "delete",   "exec", "execute",
                                              "create", "drop",   "alter",  "declare",  "set",  "begin",
                                              "with",   "if",     "print",  "truncate", "use",  "merge"};
    // Example: "select 1 select 2" fails near offset 9. The letters there read "select", which is
    // in starters, so the reply quotes "select". A non-letter at the offset gives an empty word
    // and keeps the engine's message.
    const int offset = sqlite3_error_offset(db);
    if (offset < 0 || offset >= utf8.size() || !engineMessage.contains(QStringLiteral("syntax error"))) {
        return engineMessage;
    }
    int end = offset;
    while (end < utf8.size() && (std::isalpha(uchar(utf8[end])) != 0)) {
        ++end;
    }
    const QByteArray word = utf8.mid(offset, end - offset).toLower();
    if (!starters.contains(word)) {
        return engineMessage;
    }
    return QStringLiteral("Only one statement per text is allowed; another statement starts at \"%1\"")
        .arg(QString::fromUtf8(utf8.mid(offset, end - offset)));
}

} // namespace tarvo::db
