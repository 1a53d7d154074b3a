// The server engine on PostgreSQL: connecting, running translated statements with their
// parameters, reading rows into the ResultSet of the embedded engine's types, transactions.
#include "pg_engine.h"

#include "datetime.h"
#include "procedure.h"
#include "resultset_p.h"

#include "platform/text/error.h"
#include "tokenizer.h"
#include "tokenlist.h"
#include "translate.h"

#include <QRegularExpression>
#include <QScopeGuard>
#include <QSet>

#include <libpq-fe.h>

#include <cstdlib>
#include <optional>
#include <vector>

namespace tarvo::db {

namespace {

// Type ids of PostgreSQL's built-in types (pg_type.oid; fixed for every server).
enum : Oid {
    // RowReader::add switches on these ids to pick integer, real, 0/1 or byte conversion, and any
    // other id is read as text. run also declares kByteaOid as the type of binary parameters.
    kBoolOid = 16,
    kByteaOid = 17,
    kInt8Oid = 20,
    kInt2Oid = 21,
    kInt4Oid = 23,
    kFloat4Oid = 700,
    kFloat8Oid = 701,
    kNumericOid = 1700,
};

// The port stays text because it goes straight into libpq's keyword/value arrays.
struct HostPort {
    QString host;
    QString port;
};

// "host", "host:port" or "host,port" (SQL Server's way of writing a port).
HostPort splitServer(const QString& server) {
    const QString s = server.trimmed();
    // The greedy host group means only a final ':' or ',' followed by 1 to 5 digits counts as a
    // port. For example, "db1:6543" gives host "db1" and port "6543", and "db1,1433" gives "db1"
    // and "1433".
    static const QRegularExpression withPort(QStringLiteral(R"(^(.+)[:,](\d{1,5})$)"));
    const QRegularExpressionMatch m = withPort.match(s);
    if (m.hasMatch()) {
        return {m.captured(1), m.captured(2)};
    }
    // Without a port suffix the whole trimmed text is the host, and PostgreSQL's standard port is
    // used.
    return {s, QStringLiteral("5432")};
}

bool isMasterName(const QString& database) {
    // The name is trimmed and compared without case, so " Master" also selects the maintenance
    // database.
    return database.trimmed().compare(QStringLiteral("master"), Qt::CaseInsensitive) == 0;
}

// The primary field is the bare message, without the severity prefix and extra lines that
// PQresultErrorMessage adds. The full text is the fallback when the field is absent.
QString primaryMessage(const PGresult* r) {
    const char* m = PQresultErrorField(r, PG_DIAG_MESSAGE_PRIMARY);
    return m ? QString::fromUtf8(m).trimmed() : QString::fromUtf8(PQresultErrorMessage(r)).trimmed();
}

// The system's words for what a failed connection attempt reports.
[[noreturn]] void connectFailed(const ConnectionParams& p, const QString& serverDb, const QString& detail) {
    // These checks match substrings of the server's English wording. Both phrases mean the
    // credentials were refused, and the login name is fixed by connectServer.
    if (detail.contains(QStringLiteral("password authentication failed")) ||
        detail.contains(QStringLiteral("no password supplied"))) {
        throw Error(QStringLiteral("Login failed for user 'sa'."));
    }
    // The server reports the folded name while the message shows the caller's spelling. For
    // example, database "Shop" is looked up as "shop", the detail says database "shop" does not
    // exist, and the error names "Shop".
    if (detail.contains(QStringLiteral("database \"%1\" does not exist").arg(serverDb))) {
        throw Error(
            QStringLiteral("Cannot open database \"%1\" requested by the login: there is no such database "
                           "on the server %2")
                .arg(p.database.trimmed(), p.server.trimmed()));
    }
    throw Error(
        QStringLiteral("Server \"%1\" cannot be reached: %2").arg(p.server.trimmed(), detail.simplified()));
}

} // namespace

PGconn* connectServer(const ConnectionParams& p, const QString& serverDb) {
    // An empty server is rejected before it is split, so libpq never gets an empty host.
    if (p.server.trimmed().isEmpty()) {
        throw Error(QStringLiteral("No database server was given"));
    }
    const HostPort hp = splitServer(p.server);
    // These byte arrays must outlive PQconnectdbParams, because the values array points into them.
    const QByteArray host = hp.host.toUtf8(), port = hp.port.toUtf8(), db = serverDb.toUtf8(),
                     password = p.password.toUtf8();
    // keys and values are parallel arrays ended by nullptr. The last argument, 0, makes libpq take
    // dbname literally instead of parsing it as a connection string. The timeouts bound how long a
    // dead server can block: 5 s to connect, keepalive probes after 10 s idle every 5 s up to 3
    // times, and 30000 ms of unacknowledged data.
    const char* keys[] = {"host",
                          "port",
                          "dbname",
                          "user",
                          "password",
                          "connect_timeout",
                          "application_name",
                          "client_encoding",
                          "keepalives",
                          "keepalives_idle",
                          "keepalives_interval",
                          "keepalives_count",
                          "tcp_user_timeout",
                          nullptr};
    const char* values[] = {host.constData(),
                            port.constData(),
                            db.constData(),
                            "sa",
                            password.constData(),
                            "5",
                            "Vardel",
                            "UTF8",
                            "1",
                            "10",
                            "5",
                            "3",
                            "30000",
                            nullptr};
    PGconn* conn = PQconnectdbParams(keys, values, 0);
    // The detail text is copied before PQfinish because PQerrorMessage points into the connection
    // object. PQfinish frees the object even when the connection failed.
    if (PQstatus(conn) != CONNECTION_OK) {
        const QString detail = QString::fromUtf8(PQerrorMessage(conn)).trimmed();
        PQfinish(conn);
        connectFailed(p, serverDb, detail);
    }
    // The no-op processor drops server notices, which libpq would otherwise print to stderr.
    PQsetNoticeProcessor(
        conn, [](void*, const char*) {}, nullptr);
    return conn;
}

namespace {

// Owns one PGresult and clears it on scope exit, also when an exception unwinds. A copy would
// clear the same result twice.
struct ResultHolder {
    PGresult* r;
    ~ResultHolder() { PQclear(r); }
};

// Column names as the statement or the schema spells them: the server folds unquoted names to
// lower case.
QString spelledName(const QString& name, const QHash<QString, QString>& spellings) {
    // The lookup key is the server's lower-case name; a name not in the map is returned as the
    // server gave it.
    const auto it = spellings.constFind(name);
    return it == spellings.constEnd() ? name : *it;
}

QHash<QString, QString> schemaSpellings() {
    // All tables' columns go into one map, so when two tables spell the same name differently the
    // one inserted last wins.
    QHash<QString, QString> out;
    for (const auto& [table, columns] : requiredSchema().tables) {
        for (const QString& c : columns) {
            out.insert(c.toLower(), c);
        }
    }
    return out;
}

QHash<QString, QString> spellingsOf(const QString& sql) {
    // The map is built once. If the schema was still empty at that moment it is rebuilt on every
    // call until it is set. Words from the statement are inserted after the schema's, so they win.
    // For example, with schema "CustomerId" and statement text "customerID", the server column
    // "customerid" is shown as "customerID".
    static const QHash<QString, QString> schema = schemaSpellings();
    QHash<QString, QString> out = schema.isEmpty() ? schemaSpellings() : schema;
    for (const tsql::Token& t : tsql::tokenize(sql)) {
        if (t.kind == tsql::Token::Kind::Word || t.kind == tsql::Token::Kind::QuotedIdent) {
            const QString& w = t.kind == tsql::Token::Kind::Word ? t.text : t.value;
            out.insert(w.toLower(), w);
        }
    }
    return out;
}

// The names the embedded engine gives the columns of a select list: the alias, else the column's
// name, else the expression as written. Empty when the list holds "*" or is not a plain select.
QStringList selectListNames(const QString& sql) {
    QList<tsql::Token> t;
    // Text the tokenizer rejects yields no names, and columnNames then falls back to spellings.
    try {
        t = tsql::significant(tsql::tokenize(sql));
    } catch (const Error&) {
        return {};
    }
    int i = 0;
    if (t.isEmpty() || !t[0].isWord(u"select")) {
        return {};
    }
    ++i;
    if (i < t.size() && (t[i].isWord(u"distinct") || t[i].isWord(u"all"))) {
        ++i;
    }
    if (i < t.size() && t[i].isWord(u"top")) {
        // "top (n)" spans four tokens (top, '(', n, ')') and "top n" spans two.
        i += (i + 1 < t.size() && t[i + 1].isPunct(u"(")) ? 4 : 2;
    }
    QStringList names;
    int start = i;
    int depth = 0;
    // Names the item spanning tokens first..last. A trailing '*' (as in "t.*") empties the whole
    // list. A final word or quoted name is the name when it stands alone, follows "as" or ".", or
    // follows a non-punctuation token or ')', as in "price p" or "count(*) n". Otherwise the
    // item's source text is used with its own spacing, so "a + 1" yields "a + 1".
    const auto item = [&](int first, int last) -> bool {
        if (last < first || last >= t.size()) {
            return false;
        }
        const tsql::Token& end = t[last];
        const bool name = end.kind == tsql::Token::Kind::Word || end.kind == tsql::Token::Kind::QuotedIdent;
        if (end.isPunct(u"*")) {
            return false;
        }
        if (name && (last == first || t[last - 1].isWord(u"as") || t[last - 1].isPunct(u".") ||
                     (last - 1 >= first &&
                      (t[last - 1].kind != tsql::Token::Kind::Punct || t[last - 1].isPunct(u")"))))) {
            names << end.value;
            return true;
        }
        names << sql.mid(t[first].pos, t[last].pos + t[last].text.size() - t[first].pos);
        return true;
    };
    // Depth counting keeps commas inside calls such as "coalesce(a, b)" from splitting an item. A
    // top-level keyword closes the last item and ends the list.
    for (; i < t.size(); ++i) {
        if (t[i].isPunct(u"(")) {
            ++depth;
        } else if (t[i].isPunct(u")")) {
            --depth;
        } else if (depth == 0 && (t[i].isPunct(u",") || t[i].isWord(u"from") || t[i].isWord(u"into") ||
                                  t[i].isWord(u"union") || t[i].isWord(u"where") || t[i].isWord(u"order"))) {
            if (!item(start, i - 1)) {
                return {};
            }
            if (!t[i].isPunct(u",")) {
                return names;
            }
            start = i + 1;
        }
    }
    // A list that runs to the end of the text, as in "select 1, 2", ends with its last item.
    return item(start, int(t.size()) - 1) ? names : QStringList();
}

QString restoredMessage(const QString& database) {
    return QStringLiteral("数据库已被恢复,此连接已失效,请重新运行程序。(The database %1 was restored by "
                          "another session; this connection was closed.)")
        .arg(database);
}

} // namespace

bool isServerEngine(const ConnectionParams& params) {
    // Every other server text, an empty one included, means PostgreSQL. An empty server then fails
    // in connectServer.
    return params.server.trimmed().compare(QStringLiteral("(local)"), Qt::CaseInsensitive) != 0;
}

QString serverDatabaseName(const QString& name) {
    // " Shop " becomes "shop"; "master" maps to the maintenance database.
    return isMasterName(name) ? QString::fromLatin1(kMaintenanceDatabase) : name.trimmed().toLower();
}

QList<tsql::ColumnInfo> PgCatalog::columns(const QString& table) const {
    // The catalog loads on first use and again after clear(). An unknown table gives an empty
    // list.
    if (!m_loaded) {
        load();
    }
    return m_columns.value(table.toLower());
}

// Every table and view the connection sees (temporary ones included), in one round trip.
void PgCatalog::load() const {
    m_columns.clear();
    // The flag is set before the query and reset when the query fails, so the next call retries.
    // Until then every lookup returns empty.
    m_loaded = true;
    // relkind r, v and p are ordinary tables, views and partitioned tables. pg_table_is_visible
    // keeps only names reachable through the search path, temporary tables included. attnum > 0
    // skips system columns, and the attnum order gives declaration order.
    ResultHolder r{PQexec(m_conn,
                          "SELECT c.relname, a.attname, t.typname, a.attidentity <> '' FROM pg_class c "
                          "JOIN pg_attribute a ON a.attrelid = c.oid JOIN pg_type t ON t.oid = a.atttypid "
                          "WHERE c.relkind IN ('r', 'v', 'p') AND pg_table_is_visible(c.oid) "
                          "AND a.attnum > 0 AND NOT a.attisdropped ORDER BY c.oid, a.attnum")};
    if (PQresultStatus(r.r) != PGRES_TUPLES_OK) {
        m_loaded = false;
        return;
    }
    using K = tsql::ColumnInfo::Kind;
    for (int row = 0; row < PQntuples(r.r); ++row) {
        tsql::ColumnInfo c;
        c.name = QString::fromUtf8(PQgetvalue(r.r, row, 1));
        const QByteArray type = PQgetvalue(r.r, row, 2);
        // vtext and vdatetime are types defined in the system's databases. float4 and every other
        // type map to Other.
        c.kind = type == "vtext"                                      ? K::Text
                 : type == "vdatetime"                                ? K::DateTime
                 : type == "int4" || type == "int8" || type == "int2" ? K::Int
                 : type == "numeric" || type == "float8"              ? K::Decimal
                 : type == "bytea"                                    ? K::Bytes
                                                                      : K::Other;
        // PostgreSQL returns the boolean as text, "t" or "f".
        c.identity = PQgetvalue(r.r, row, 3)[0] == 't';
        m_columns[QString::fromUtf8(PQgetvalue(r.r, row, 0))].append(c);
    }
}

// Turns the rows of one statement's results (all at once, or one result per row) into a
// ResultSet of the embedded engine's types; the first result gives the columns.
class RowReader {
public:
    // The id of the database's datetime type; 0 for master sessions, where no column is marked
    // DateTime.
    explicit RowReader(Oid dateTimeOid)
        : m_dateTimeOid(dateTimeOid) {}

    // run starts the reader on the first result only, so later single-row results reuse its
    // columns.
    bool started() const { return m_builder.has_value(); }

    // names: the columns' names as the system spells them (empty: as the server gives them).
    void start(const PGresult* r, const QStringList& names) {
        // Column types are recorded once here and applied to every later result. Names shorter
        // than the column count are completed with the server's names.
        const int columns = PQnfields(r);
        QStringList shown;
        m_types.resize(size_t(columns));
        for (int c = 0; c < columns; ++c) {
            shown << (c < names.size() ? names[c] : QString::fromUtf8(PQfname(r, c)));
            m_types[size_t(c)] = PQftype(r, c);
        }
        m_builder.emplace(shown);
    }

    // The rows of r; *changes receives the rows a statement wrote (none for a query).
    void add(const PGresult* r, qint64* changes) {
        ResultSetBuilder& b = *m_builder;
        const int rows = PQntuples(r);
        const int columns = int(m_types.size());
        for (int row = 0; row < rows; ++row) {
            for (int c = 0; c < columns; ++c) {
                if (PQgetisnull(r, row, c)) {
                    b.addNull();
                    continue;
                }
                const char* p = PQgetvalue(r, row, c);
                const Oid type = m_types[size_t(c)];
                switch (type) {
                case kInt2Oid:
                case kInt4Oid:
                case kInt8Oid:
                    // Integers arrive as decimal text because no binary results are requested.
                    b.addInteger(std::strtoll(p, nullptr, 10));
                    break;
                case kFloat4Oid:
                case kFloat8Oid:
                case kNumericOid:
                    b.addReal(std::strtod(p, nullptr));
                    break;
                case kBoolOid:
                    // Booleans become the integers 1 and 0.
                    b.addInteger(p[0] == 't' ? 1 : 0);
                    break;
                case kByteaOid: {
                    size_t length = 0;
                    // Results are in text format, so bytea arrives escaped and is unescaped into a
                    // buffer that must be freed with PQfreemem.
                    unsigned char* bytes =
                        PQunescapeBytea(reinterpret_cast<const unsigned char*>(p), &length);
                    b.addBytes(bytes, qsizetype(length));
                    PQfreemem(bytes);
                    break;
                }
                default:
                    b.addText(p, PQgetlength(r, row, c),
                              type == m_dateTimeOid && type != 0 ? Value::Type::DateTime : Value::Type::Text);
                    break;
                }
            }
        }
        const ExecStatusType status = PQresultStatus(r);
        // Single-row results carry no command tag. The closing result does: tag "SELECT 5" gives
        // 0, and "INSERT 0 3" gives PQcmdTuples "3", so 3. A tag without a count gives "", so 0.
        if (changes && status != PGRES_SINGLE_TUPLE) {
            *changes = QByteArray(PQcmdStatus(const_cast<PGresult*>(r))).startsWith("SELECT")
                           ? 0
                           : QByteArray(PQcmdTuples(const_cast<PGresult*>(r))).toLongLong();
        }
    }

    // Valid only after start().
    ResultSet finish() { return m_builder->finish(); }

private:
    Oid m_dateTimeOid;
    // One type id per column, in result column order.
    std::vector<Oid> m_types;
    // Empty until start(), which is what started() reports.
    std::optional<ResultSetBuilder> m_builder;
};

PgSession::PgSession(const ConnectionParams& params)
    : m_params(params)
    , m_database(serverDatabaseName(params.database))
    , m_master(isMasterName(params.database)) {
    // The connection goes to the folded name, or to the maintenance database for master.
    m_conn = connectServer(params, m_database);
    // A throwing constructor runs no destructor, so the catch closes the connection itself.
    try {
        if (!m_master) {
            // to_regclass yields null instead of an error when the marker table is absent, so a
            // foreign database gets the plain message below. The second column is the id of the
            // datetime type in this database.
            const ResultSet marker = exec(QStringLiteral("SELECT to_regclass('%1') IS NOT NULL, "
                                                         "to_regtype('vdatetime')::oid")
                                              .arg(QLatin1String(kMarkerTable)));
            if (!marker.value(0, 0).toBool()) {
                throw Error(
                    QStringLiteral("The database \"%1\" on the server %2 is not a database of this system")
                        .arg(params.database.trimmed(), params.server.trimmed()));
            }
            // RowReader compares result column types against this id to mark DateTime values.
            m_dateTimeOid = unsigned(marker.value(0, 1).toInt64());
            const ResultSet info = exec(
                QStringLiteral("SELECT kind, version, generation FROM %1").arg(QLatin1String(kMarkerTable)));
            // The table must hold exactly one row whose kind matches.
            if (info.rowCount() != 1 || info.value(0, 0).toString() != QLatin1String(kMarkerKind)) {
                throw Error(
                    QStringLiteral("The database \"%1\" on the server %2 is not a database of this system")
                        .arg(params.database.trimmed(), params.server.trimmed()));
            }
            const SchemaShape schema = requiredSchema();
            const qint64 version = info.value(0, 1).toInt64();
            // Databases at the program's schema version or older are accepted. When no schema has
            // been set, the check is skipped.
            if (!schema.isEmpty() && version > schema.version) {
                throw Error(
                    QStringLiteral("数据库 %1 的结构版本 %2 比本程序使用的版本 %3 新,请使用新版本的程序")
                        .arg(params.database.trimmed())
                        .arg(version)
                        .arg(schema.version));
            }
            // checkConnection compares this value after a reconnect to tell a restored database
            // from the same one.
            m_generation = info.value(0, 2).toInt64();
        }
    } catch (...) {
        PQfinish(m_conn);
        throw;
    }
    // The catalog comes last; master sessions skip the marker checks entirely.
    m_catalog = std::make_unique<PgCatalog>(m_conn);
}

PgSession::~PgSession() {
    PQfinish(m_conn);
}

ConnectionParams PgSession::paramsFor(const QString& database) const {
    // Server and password stay the same; only the database changes.
    ConnectionParams p = m_params;
    p.database = database;
    return p;
}

void PgSession::checkConnection(const QString& sql) {
    // Once a restore is seen, every later statement fails here without contacting the server.
    if (m_restored) {
        throw Error(restoredMessage(m_params.database.trimmed()), sql);
    }
    if (PQstatus(m_conn) == CONNECTION_OK) {
        return;
    }
    // The server went away (restart, restore, network): one new attempt.
    PQreset(m_conn);
    if (PQstatus(m_conn) != CONNECTION_OK) {
        throw Error(QStringLiteral("与数据库服务器的连接已断开: %1")
                        .arg(QString::fromUtf8(PQerrorMessage(m_conn)).simplified()),
                    sql);
    }
    // A new server session has a fresh state (temporary tables gone, schema possibly replaced), so
    // the catalog is re-read.
    m_catalog->clear();
    if (m_master) {
        return;
    }
    ResultHolder r{PQexec(m_conn, "SELECT generation FROM tarvo_marker")};
    // A missing table, a failed query or a different generation all count as restored.
    const bool same = PQresultStatus(r.r) == PGRES_TUPLES_OK && PQntuples(r.r) == 1 &&
                      QByteArray(PQgetvalue(r.r, 0, 0)).toLongLong() == m_generation;
    if (!same) {
        m_restored = true;
        if (m_onRestored && *m_onRestored) {
            // The handler is copied before it is called, so it may replace or clear the caller's
            // function object without destroying the one running.
            const std::function<void()> handler = *m_onRestored;
            handler();
        }
        throw Error(restoredMessage(m_params.database.trimmed()), sql);
    }
}

namespace {

// The server's messages for the conditions the embedded engine reports in SQL Server's words.
QString systemMessage(const QString& message, const QByteArray& state, const QString& translated,
                      int position) {
    // This matches the server's message for text that does not parse as the named type.
    static const QRegularExpression badInput(
        QStringLiteral(R"re(^invalid input syntax for type (\w+): "(.*)"$)re"));
    const QRegularExpressionMatch m = badInput.match(message);
    // For example, invalid input syntax for type integer: "abc" becomes the conversion message for
    // varchar value 'abc' to int.
    if (m.hasMatch() && (m.captured(1) == u"integer" || m.captured(1) == u"bigint")) {
        return QStringLiteral("Conversion failed when converting the varchar value '%1' to data type %2.")
            .arg(m.captured(2),
                 m.captured(1) == u"integer" ? QStringLiteral("int") : QStringLiteral("bigint"));
    }
    if (m.hasMatch() && m.captured(1) == u"numeric") {
        return QStringLiteral("Error converting data type varchar to numeric.");
    }
    // SQLSTATE 22003 is a numeric value out of range; only the integer case is reworded.
    if (state == "22003" && message.contains(QStringLiteral("integer out of range"))) {
        return QStringLiteral("Arithmetic overflow error converting expression to data type int.");
    }
    // A syntax error at (or just after) a word that starts a statement: the text held two.
    if (state == "42601" && position > 0) {
        static const QSet<QString> starters = {"select", "insert", "update", "delete",   "exec", "execute",
                                               "create", "drop",   "alter",  "declare",  "set",  "begin",
                                               "with",   "if",     "print",  "truncate", "use",  "merge"};
        const QList<tsql::Token> tokens = tsql::tokenize(translated);
        for (int i = 0; i < tokens.size(); ++i) {
            if (tokens[i].pos + tokens[i].text.size() < position) {
                continue;
            }
            for (int k : {i, tsql::prevSignificant(tokens, i)}) {
                if (k >= 0 && tokens[k].kind == tsql::Token::Kind::Word &&
                    starters.contains(tokens[k].text.toLower())) {
                    return QStringLiteral(
                               "Only one statement per text is allowed; another statement starts at \"%1\"")
                        .arg(tokens[k].text);
                }
            }
            // Only the first token reaching the position is checked.
            break;
        }
    }
    return message;
}

} // namespace

void PgSession::fail(PGresult* result, const QString& sql, const QString& translated) {
    QString message = primaryMessage(result);
    // A lost connection is reported with the same prefix used by checkConnection and run.
    if (PQstatus(m_conn) != CONNECTION_OK) {
        message = QStringLiteral("与数据库服务器的连接已断开: ") +
                  (message.isEmpty() ? QString::fromUtf8(PQerrorMessage(m_conn)).simplified() : message);
    }
    const char* state = PQresultErrorField(result, PG_DIAG_SQLSTATE);
    const char* position = PQresultErrorField(result, PG_DIAG_STATEMENT_POSITION);
    // SQLSTATE 23505 is a unique violation. The message takes the table and constraint from the
    // error fields and appends the server's detail, such as the key value that already exists.
    if (state && QByteArray(state) == "23505") { // unique index
        const char* detail = PQresultErrorField(result, PG_DIAG_MESSAGE_DETAIL);
        message = QStringLiteral("Cannot insert duplicate key row in object '%1' with unique index '%2'. %3")
                      .arg(QString::fromUtf8(PQresultErrorField(result, PG_DIAG_TABLE_NAME)),
                           QString::fromUtf8(PQresultErrorField(result, PG_DIAG_CONSTRAINT_NAME)),
                           QString::fromUtf8(detail ? detail : ""))
                      .trimmed();
    }
    message = systemMessage(message, state ? QByteArray(state) : QByteArray(), translated,
                            position ? QByteArray(position).toInt() : 0);
    // fail takes ownership of the result and frees it before throwing.
    PQclear(result);
    throw Error(message, sql);
}

ResultSet PgSession::run(const QString& sql, const ParamSource& params, qint64* changes) {
    // A lost or restored connection is handled before the statement is translated.
    checkConnection(sql);
    // The catalog supplies column kinds to the translator, and loads lazily on first use.
    const tsql::Translation tr = tsql::translateForPostgres(sql, m_catalog.get());
    const int n = int(tr.paramNames.size());
    // These are parallel arrays of one entry per placeholder. texts keeps the bytes alive until
    // the send. A nullptr value is SQL NULL. A type of 0 lets the server infer the type, and
    // format 0 is text, for which the length is ignored.
    std::vector<QByteArray> texts(static_cast<size_t>(n));
    std::vector<const char*> values(static_cast<size_t>(n), nullptr);
    std::vector<int> lengths(size_t(n), 0);
    std::vector<int> formats(size_t(n), 0);
    std::vector<Oid> types(size_t(n), 0);
    QByteArray now;
    int next = 0;
    for (int i = 0; i < n; ++i) {
        // The "now" placeholder does not consume a caller's index. With names [a, now, b], params
        // is asked for (0, "a") and (1, "b"). Every "now" in one statement shares the same
        // timestamp.
        if (tr.paramNames[i] == QLatin1String(tsql::kNowParameter)) {
            if (now.isEmpty()) {
                now = LocalDateTime::from(clock::now()).text().toUtf8();
            }
            texts[size_t(i)] = now;
            values[size_t(i)] = now.constData();
            continue;
        }
        const Value v = params(next++, tr.paramNames[i]);
        switch (v.type()) {
        case Value::Type::Null:
            continue;
        case Value::Type::Bytes:
            texts[size_t(i)] = v.toBytes();
            // Bytes go in binary format, declared as bytea, so they are sent raw without escaping.
            formats[size_t(i)] = 1;
            types[size_t(i)] = kByteaOid;
            break;
        case Value::Type::Real:
            // Seventeen significant digits let the server recover the exact double.
            texts[size_t(i)] = QByteArray::number(v.toDouble(), 'g', 17);
            break;
        case Value::Type::DateTime:
            texts[size_t(i)] = LocalDateTime::from(v.toDateTime()).text().toUtf8();
            break;
        default:
            texts[size_t(i)] = v.toString().toUtf8();
            break;
        }
        values[size_t(i)] = texts[size_t(i)].constData();
        lengths[size_t(i)] = int(texts[size_t(i)].size());
    }
    static const QRegularExpression ddl(QStringLiteral(R"(^\s*(create|drop|alter)\b)"),
                                        QRegularExpression::CaseInsensitiveOption);
    // Schema-changing statements clear the catalog, so the next statement reads the new columns.
    if (ddl.match(tr.sql).hasMatch()) {
        m_catalog->clear();
    }
    // Rows are read one by one as the server sends them: the ResultSet grows while the server
    // still sorts and sends, and libpq never holds the whole result beside it.
    if (!PQsendQueryParams(m_conn, tr.sql.toUtf8().constData(), n, types.data(), values.data(),
                           lengths.data(), formats.data(), 0)) {
        // The send can only fail when nothing reached the server, so the statement text is
        // reported with the connection's error.
        throw Error(QStringLiteral("与数据库服务器的连接已断开: %1")
                        .arg(QString::fromUtf8(PQerrorMessage(m_conn)).simplified()),
                    sql);
    }
    // Single-row mode has to be set right after the send, before the first PQgetResult.
    PQsetSingleRowMode(m_conn);
    RowReader reader(m_dateTimeOid);
    PGresult* failed = nullptr;
    // Results are drained until libpq returns null. The connection cannot take another command
    // before that, even after an error.
    while (PGresult* r = PQgetResult(m_conn)) {
        const ExecStatusType status = PQresultStatus(r);
        const bool rows =
            status == PGRES_SINGLE_TUPLE || status == PGRES_TUPLES_OK || status == PGRES_COMMAND_OK;
        if (rows && !failed) {
            if (!reader.started()) {
                // The first successful result fixes the column names and types.
                reader.start(r, columnNames(r, sql));
            }
            reader.add(r, changes);
        }
        if (!rows && !failed) {
            failed = r; // the rest of the results are read before the error is told
        } else {
            PQclear(r);
        }
    }
    if (failed) {
        fail(failed, sql, tr.sql);
    }
    // No result at all means the exchange broke off before any status arrived.
    if (!reader.started()) {
        throw Error(QStringLiteral("与数据库服务器的连接已断开: %1")
                        .arg(QString::fromUtf8(PQerrorMessage(m_conn)).simplified()),
                    sql);
    }
    return reader.finish();
}

// Column names as the system spells them: the select list's names, else the statement's or the
// schema's spelling of what the server gives (folded to lower case).
QStringList PgSession::columnNames(const PGresult* r, const QString& sql) const {
    const int columns = PQnfields(r);
    const QStringList listed = selectListNames(sql);
    // The select-list names are used only when their count matches the result. "select *" yields
    // none, so spellings are used.
    if (listed.size() == columns) {
        return listed;
    }
    const QHash<QString, QString> spellings = spellingsOf(sql);
    QStringList names;
    for (int c = 0; c < columns; ++c) {
        names << spelledName(QString::fromUtf8(PQfname(r, c)), spellings);
    }
    return names;
}

ResultSet PgSession::exec(const QString& sql) {
    checkConnection(sql);
    // PQexec accepts several statements separated by semicolons and returns the last result; the
    // whole result is read at once.
    return read(PQexec(m_conn, sql.toUtf8().constData()), sql, nullptr);
}

ResultSet PgSession::read(PGresult* r, const QString& sql, qint64* changes) {
    const ExecStatusType status = PQresultStatus(r);
    // fail frees the result on error; otherwise the holder below frees it.
    if (status != PGRES_TUPLES_OK && status != PGRES_COMMAND_OK) {
        fail(r, sql, sql);
    }
    ResultHolder holder{r};
    RowReader reader(m_dateTimeOid);
    reader.start(r, {});
    reader.add(r, changes);
    return reader.finish();
}

void PgSession::begin(int depth) {
    // depth is the number of levels already open. Level 0 starts the transaction, and level n
    // opens savepoint tarvo_n.
    exec(depth == 0 ? QStringLiteral("BEGIN") : QStringLiteral("SAVEPOINT tarvo_%1").arg(depth));
}

void PgSession::commit(int depth) {
    // depth includes the level being closed. For example, begin(0) then begin(1) are undone by
    // commit(2), which releases tarvo_1, and then commit(1).
    exec(depth == 1 ? QStringLiteral("COMMIT") : QStringLiteral("RELEASE SAVEPOINT tarvo_%1").arg(depth - 1));
}

void PgSession::rollback(int depth) {
    if (PQstatus(m_conn) != CONNECTION_OK) {
        return; // the server rolled the transaction back when the connection ended
    }
    if (depth == 0) {
        // A failed transaction still counts as open, so it is rolled back too.
        if (inTransaction()) {
            exec(QStringLiteral("ROLLBACK"));
        }
        return;
    }
    // Rolling back to a savepoint keeps it, so the release removes it and leaves the outer level
    // as it was before begin(depth).
    exec(QStringLiteral("ROLLBACK TO SAVEPOINT tarvo_%1").arg(depth));
    exec(QStringLiteral("RELEASE SAVEPOINT tarvo_%1").arg(depth));
}

bool PgSession::inTransaction() const {
    // Active, open and failed transactions count; idle and unknown (connection broken) do not.
    return PQtransactionStatus(m_conn) != PQTRANS_IDLE && PQtransactionStatus(m_conn) != PQTRANS_UNKNOWN;
}

} // namespace tarvo::db
