#pragma once
// A fresh Vardel database for tests and benchmarks of database/: a file in a temporary folder on
// the embedded engine, or, when TARVO_TEST_ENGINE=postgres, a database of its own on a throw-away
// PostgreSQL server that the test program starts once (testsupport/pgserver.h).

#include "database/engine/connection.h"
#include "database/procedures/procedures.h"
#include "database/schema/schema.h"
#include "testsupport/testengine.h"

#include <QDateTime>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>

namespace tarvo::db::testing {

class TestDatabase {
public:
    explicit TestDatabase(bool seed = true) {
        initialiseDatabaseLayer();
        m_params = tarvo::test::newDatabaseParams(m_dir.filePath(QStringLiteral("data")),
                                                  QStringLiteral("CLGL"), QStringLiteral("sa-secret"));
        Connection::createDatabase(m_params);
        Connection c;
        c.open(m_params);
        createSchema(c);
        if (seed)
            seedDatabase(c, {QString(), m_dir.filePath(QStringLiteral("backup"))});
    }

    const ConnectionParams& params() const { return m_params; }
    QString folder() const { return m_dir.path(); }

    std::unique_ptr<Connection> connect() const {
        auto c = std::make_unique<Connection>();
        c->open(m_params);
        return c;
    }

private:
    QTemporaryDir m_dir;
    ConnectionParams m_params;
};

// Inserts one row: columns "a,b,c" and their values.
inline void insert(Connection& c, const QString& table, const QString& columns, const QList<Value>& values) {
    const QString marks = QStringList(values.size(), QStringLiteral("?")).join(u',');
    c.execute(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)").arg(table, columns, marks), values);
}

// The engine clock fixed at a moment for the life of the object. Replacing one FixedClock by
// another (p = std::make_unique<FixedClock>(...)) keeps the newer time: only the latest one gives
// the clock back to the wall time when it goes.
class FixedClock {
public:
    explicit FixedClock(const QDateTime& now)
        : m_generation(++latestGeneration()) {
        clock::set([now] { return now; });
    }
    ~FixedClock() {
        if (m_generation == latestGeneration())
            clock::set({});
    }
    FixedClock(const FixedClock&) = delete;
    FixedClock& operator=(const FixedClock&) = delete;

private:
    static int& latestGeneration() {
        static int generation = 0;
        return generation;
    }
    int m_generation;
};

inline QDateTime at(const char* text) {
    return QDateTime::fromString(QString::fromLatin1(text), QStringLiteral("yyyy-MM-dd HH:mm"));
}

// Values of one column, row by row; NULL as "NULL".
inline QStringList columnTexts(const ResultSet& rows, const QString& column) {
    QStringList out;
    const int index = rows.columnIndex(column);
    if (index < 0)
        return {QStringLiteral("no column ") + column};
    for (int r = 0; r < rows.rowCount(); ++r)
        out << (rows.isNull(r, index) ? QStringLiteral("NULL") : rows.value(r, index).toString());
    return out;
}

} // namespace tarvo::db::testing
