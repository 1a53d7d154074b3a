/*
 * Translates one T-SQL statement into SQLite or PostgreSQL text. The constructor tokenizes, cuts
 * the list at the end of the first statement, applies the refusals for the dialect and then runs
 * the token-list passes in a fixed order. run() walks the resulting tokens once, appends the
 * translated text to m_out and records each placeholder's parameter name in the order the
 * placeholders appear. Errors are thrown as tarvo::Error carrying the source statement. m_out and
 * m_result accumulate, so each translate function builds a fresh Rewriter and runs it once.
 */
#include "translate.h"

#include "addition.h"
#include "columns.h"
#include "postgres.h"
#include "tokenizer.h"

#include "platform/text/error.h"

namespace tarvo::tsql {

namespace {

enum class Dialect { Sqlite, Postgres };

class Rewriter {
public:
    Rewriter(const QString& sql, const Catalog* catalog, Dialect dialect)
        : m_sql(sql)
        , m_t(tokenize(sql))
        , m_dialect(dialect) {
        // Drops the ";" and everything after it before the refusals run, so they see only the
        // first statement.
        m_t = m_t.mid(0, statementEnd());
        if (postgres()) {
            refuseServerObjects(m_t, m_sql);
        } else {
            refuseEngineStatements();
        }
        // Order matters: each pass receives the list the previous one produced, and the ORDER BY
        // and CREATE TABLE rewrites for PostgreSQL come last.
        m_t = rewriteAddition(m_t);
        if (catalog) {
            m_t = rewriteForColumns(m_t, *catalog, m_sql);
        }
        if (postgres()) {
            m_t = rewriteCreateTable(rewriteOrderBy(m_t, catalog));
        }
    }

    Translation run() {
        const int end = int(m_t.size());
        int topLimitPos = -1;
        QString limit;
        QString limitParam;
        for (int i = 0; i < end; ++i) {
            const Token& t = m_t[i];
            switch (t.kind) {
            case Token::Kind::Space:
                m_out += t.text;
                break;
            case Token::Kind::Comment:
                m_out += comment(t.text);
                break;
            case Token::Kind::String:
                // The decoded value is quoted again, so N'..' loses its prefix and doubled quotes
                // are rebuilt.
                m_out += quoteLiteral(t.value);
                break;
            case Token::Kind::QuotedIdent: {
                // The server folds unquoted names to lower case, and the schema's are unquoted.
                QString name = postgres() ? t.value.toLower() : t.value;
                name.replace(u'"', QStringLiteral("\"\""));
                m_out += u'"' + name + u'"';
                break;
            }
            case Token::Kind::Param:
                // placeholder() numbers from the names recorded so far, so it must run before the
                // append: the first parameter becomes $1.
                m_out += placeholder();
                m_result.paramNames.append(t.value);
                break;
            case Token::Kind::Word:
                if (t.text.startsWith(QStringLiteral("@@"))) {
                    fail(
                        QStringLiteral("The system variable %1 is not supported in a statement").arg(t.text));
                }
                if (t.isWord(u"top")) {
                    // Only one TOP is allowed, and it must stand as the first column of the outer
                    // select.
                    if (topLimitPos >= 0 || !isFirstSelectColumn(i)) {
                        fail(QStringLiteral("TOP is supported only at the start of the outer select"));
                    }
                    int n = next(i);
                    const bool parenthesized = n < end && m_t[n].isPunct(u"(");
                    if (parenthesized) {
                        n = next(n);
                    }
                    // A parameter is allowed only in parentheses, as "top (@n)".
                    const bool param = parenthesized && n < end && m_t[n].kind == Token::Kind::Param;
                    if (n >= end || (m_t[n].kind != Token::Kind::Number && !param) ||
                        (parenthesized && (next(n) >= end || !m_t[next(n)].isPunct(u")")))) {
                        fail(QStringLiteral("TOP needs a whole number"));
                    }
                    if (param) {
                        limit = QStringLiteral("?");
                        limitParam = m_t[n].value;
                        if (postgres()) { // numbered after every other placeholder
                            limit = QStringLiteral("$%1");
                        }
                    } else {
                        limit = m_t[n].text;
                    }
                    topLimitPos = n;
                    // The TOP tokens and the blanks between them are skipped and emit nothing:
                    // "select top 5 a" becomes "select  a limit 5".
                    i = parenthesized ? next(n) : n;
                    break;
                }
                i = word(i, end);
                break;
            default:
                m_out += t.text;
                break;
            }
        }
        if (!limit.isEmpty()) {
            // The PostgreSQL limit takes the number after all the other placeholders: "select top
            // (@n) a from t where b = @b" gives "... b = $1 limit $2" with the names [b, n].
            if (!limitParam.isNull() && postgres()) {
                limit = limit.arg(m_result.paramNames.size() + 1);
            }
            m_out += QStringLiteral(" limit ") + limit;
            if (!limitParam.isNull()) {
                // The limit's placeholder comes last in the translated text.
                m_result.paramNames.append(limitParam);
            }
        }
        m_result.sql = m_out;
        return m_result;
    }

private:
    [[noreturn]] void fail(const QString& message) const { throw Error(message, m_sql); }

    bool postgres() const { return m_dialect == Dialect::Postgres; }

    // PostgreSQL placeholders take the count of names recorded so far plus one; SQLite uses "?"
    // throughout.
    QString placeholder() const {
        return postgres() ? QStringLiteral("$%1").arg(m_result.paramNames.size() + 1) : QStringLiteral("?");
    }

    // Index of the next significant token after i (m_t.size() when none).
    int next(int i) const {
        ++i;
        while (i < m_t.size() && m_t[i].isTrivia()) {
            ++i;
        }
        return i;
    }

    int prev(int i) const {
        --i;
        while (i >= 0 && m_t[i].isTrivia()) {
            --i;
        }
        return i;
    }

    // End of the first statement; anything after a ";" other than blanks, comments and further
    // ";" is a second statement and refused.
    int statementEnd() const {
        // Only a ";" outside parentheses ends the statement. "select 1; ;" passes and returns the
        // index of the first ";", while "select 1; select 2" throws. Without a ";" the whole list
        // is kept.
        int depth = 0;
        for (int i = 0; i < m_t.size(); ++i) {
            const Token& t = m_t[i];
            if (t.isPunct(u"(")) {
                ++depth;
            } else if (t.isPunct(u")")) {
                --depth;
            } else if (t.isPunct(u";") && depth <= 0) {
                for (int k = i + 1; k < m_t.size(); ++k) {
                    if (!m_t[k].isTrivia() && !m_t[k].isPunct(u";")) {
                        fail(
                            QStringLiteral("Only one statement per text is allowed; found more after \";\""));
                    }
                }
                return i;
            }
        }
        return int(m_t.size());
    }

    // Statements of the engine below, not of the system's T-SQL.
    void refuseEngineStatements() const {
        static const QStringList words = {QStringLiteral("pragma"),  QStringLiteral("attach"),
                                          QStringLiteral("detach"),  QStringLiteral("vacuum"),
                                          QStringLiteral("reindex"), QStringLiteral("analyze"),
                                          QStringLiteral("explain"), QStringLiteral("replace")};
        // Compares the first significant token without regard to case.
        const int first = next(-1);
        if (first < m_t.size() && m_t[first].kind == Token::Kind::Word &&
            words.contains(m_t[first].text.toLower())) {
            fail(QStringLiteral("%1 is not a statement of this database").arg(m_t[first].text.toUpper()));
        }
    }

    // True for "select top" and "select distinct top" or "select all top", and only when that
    // select is the first significant token.
    bool isFirstSelectColumn(int i) const {
        const int p = prev(i);
        if (p < 0) {
            return false;
        }
        const int pp = prev(p);
        if (m_t[p].isWord(u"select")) {
            return pp < 0;
        }
        return (m_t[p].isWord(u"distinct") || m_t[p].isWord(u"all")) && pp >= 0 &&
               m_t[pp].isWord(u"select") && prev(pp) < 0;
    }

    static QString comment(const QString& text) {
        if (text.startsWith(QStringLiteral("--"))) {
            // The newline keeps text appended later, such as " limit 5", from falling inside a
            // line comment that ends the statement.
            return text + u'\n';
        }
        // SQLite does not nest block comments: keep the text, defuse inner markers.
        QString inner = text.mid(2, text.size() - 4);
        inner.replace(QStringLiteral("/*"), QStringLiteral("/ *"));
        inner.replace(QStringLiteral("*/"), QStringLiteral("* /"));
        return QStringLiteral("/*") + inner + QStringLiteral("*/");
    }

    // Handles a word token at i; returns the index of the last token consumed.
    int word(int i, int end) {
        const Token& t = m_t[i];
        const int paren = next(i);
        const bool call = paren < end && m_t[paren].isPunct(u"(");
        if (!call) {
            m_out += t.text;
            return i;
        }
        if (t.isWord(u"isnull")) {
            // Only the name is replaced; returning i lets the main loop emit the "(" and the
            // arguments unchanged.
            m_out += postgres() ? QStringLiteral("coalesce") : QStringLiteral("ifnull");
            return i;
        }
        if (postgres() && t.isWord(u"getdate")) {
            // One value per statement, from the engine clock: a parameter the engine fills in.
            const int close = next(paren);
            // Only the empty call getdate() is replaced; returning close consumes both
            // parentheses.
            if (close < end && m_t[close].isPunct(u")")) {
                m_out += QStringLiteral("CAST(") + placeholder() + QStringLiteral(" AS vdatetime)");
                m_result.paramNames.append(QLatin1String(kNowParameter));
                return close;
            }
        }
        if (t.isWord(u"len")) {
            m_out += QStringLiteral("ms_len");
            return i;
        }
        // Quotes the date part as a lowercase literal: dateadd(Day, 1, x) becomes dateadd('day',
        // 1, x). The main loop carries on after that word.
        if (t.isWord(u"dateadd")) {
            m_out += t.text + u'(';
            const int part = next(paren);
            if (part < end && m_t[part].kind == Token::Kind::Word) {
                m_out += quoteLiteral(m_t[part].text.toLower());
                return part;
            }
            return paren;
        }
        if (t.isWord(u"convert")) {
            return convert(paren, end);
        }
        m_out += t.text;
        return i;
    }

    // convert(type, expr[, style]) -> ms_convert('type', expr[, style]); returns the index of the
    // comma after the type.
    int convert(int paren, int end) {
        int k = next(paren);
        if (k >= end || m_t[k].kind != Token::Kind::Word) {
            fail(QStringLiteral("convert() needs a data type as its first argument"));
        }
        QString type = m_t[k].text.toLower();
        k = next(k);
        if (k < end && m_t[k].isPunct(u"(")) {
            type += u'(';
            for (k = next(k); k < end && !m_t[k].isPunct(u")"); k = next(k)) {
                if (m_t[k].kind != Token::Kind::Number && !m_t[k].isPunct(u",")) {
                    fail(QStringLiteral("convert(): unsupported length of type %1").arg(type));
                }
                type += m_t[k].text;
            }
            if (k >= end) {
                fail(QStringLiteral("convert(): unterminated data type"));
            }
            type += u')';
            k = next(k);
        }
        static const QStringList textTypes = {QStringLiteral("char"), QStringLiteral("varchar"),
                                              QStringLiteral("nchar"), QStringLiteral("nvarchar")};
        const QString base = type.section(u'(', 0, 0);
        const bool ok = type == QStringLiteral("int") || type == QStringLiteral("bigint") ||
                        (textTypes.contains(base) && type.contains(u'(') && !type.contains(u','));
        if (!ok) {
            fail(QStringLiteral("convert() to %1 is not supported").arg(type));
        }
        if (k >= end || !m_t[k].isPunct(u",")) {
            fail(QStringLiteral("convert() needs an expression after the data type"));
        }
        if (!postgres()) {
            m_out += QStringLiteral("ms_convert(") + quoteLiteral(type) + u',';
        } else if (type == QStringLiteral("int")) {
            m_out += QStringLiteral("ms_int(");
        } else if (type == QStringLiteral("bigint")) {
            m_out += QStringLiteral("ms_bigint(");
        } else {
            m_out += QStringLiteral("ms_convert_text(") + type.section(u'(', 1).chopped(1) + u',';
        }
        return k;
    }

    // The caller's statement text, used in error messages; it is referenced, not copied.
    const QString& m_sql;
    QList<Token> m_t;
    Dialect m_dialect;
    QString m_out;
    Translation m_result;
};

} // namespace

Translation translateForSqlite(const QString& sql, const Catalog* catalog) {
    return Rewriter(sql, catalog, Dialect::Sqlite).run();
}

Translation translateForPostgres(const QString& sql, const Catalog* catalog) {
    return Rewriter(sql, catalog, Dialect::Postgres).run();
}

} // namespace tarvo::tsql
