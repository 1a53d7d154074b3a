#pragma once
// What the engine adds around the statements of callers: the column kinds the translator types
// values by (read from the schema, cached until the schema changes), and the guard that keeps
// the engine's own tables and settings out of reach of those statements.

#include "catalog.h"

#include <QHash>

struct sqlite3;

namespace tarvo::db {

class SchemaCatalog : public tsql::Catalog {
public:
    explicit SchemaCatalog(sqlite3* db)
        : m_db(db) {}
    QList<tsql::ColumnInfo> columns(const QString& table) const override;
    // Drops what was read when the schema changed (by this or another connection).
    void refresh();
    void clear() { m_columns.clear(); }

private:
    sqlite3* m_db;
    qint64 m_schemaVersion = -1;
    mutable QHash<QString, QList<tsql::ColumnInfo>> m_columns; // key: lower-case name
};

// While a caller's statement is prepared and run, PRAGMA, ATTACH, DETACH and every access to the
// engine's tables (tarvo_*) are refused.
void installGuard(sqlite3* db, const bool* callerStatement);

// When the engine reports a syntax error at a word that starts a statement, the text held two
// statements without a ";" between them: the message says so.
QString describePrepareError(sqlite3* db, const QByteArray& utf8, const QString& engineMessage);

} // namespace tarvo::db
