/*
 * Adjusts translated statements for PostgreSQL. rewriteOrderBy adds NULLS FIRST to ascending and
 * NULLS LAST to descending ORDER BY items, so nulls sort as the smallest values, and wraps text
 * columns in ms_key. rewriteCreateTable maps column type names and drops lengths, collations and
 * AUTOINCREMENT. refuseServerObjects throws Error for server statements and reserved names. Each
 * rewrite gathers its changes in a TokenEdits and returns the input unchanged when it made none.
 */
#include "postgres.h"

#include "tokenlist.h"

#include "platform/text/error.h"

#include <QSet>

namespace tarvo::tsql {

namespace {

bool isWordIn(const Token& t, const QSet<QString>& words) {
    return t.kind == Token::Kind::Word && words.contains(t.text.toLower());
}

// The text columns of the tables and views a statement names (lower case).
QSet<QString> textColumns(const QList<Token>& t, const Catalog& catalog) {
    QSet<QString> out;
    QSet<QString> seen;
    for (const Token& token : t) {
        if (token.kind != Token::Kind::Word && token.kind != Token::Kind::QuotedIdent) {
            continue;
        }
        const QString name = token.value.toLower();
        if (seen.contains(name)) {
            continue;
        }
        seen.insert(name);
        for (const ColumnInfo& c : catalog.columns(name)) {
            if (c.kind == ColumnInfo::Kind::Text) {
                out.insert(c.name.toLower());
            }
        }
    }
    return out;
}

class OrderByPass {
public:
    // Without a catalog no column counts as text, so only the NULLS words are added.
    OrderByPass(const QList<Token>& t, const Catalog* catalog)
        : m_t(t)
        , m_edits(t) {
        if (catalog) {
            m_text = textColumns(t, *catalog);
        }
    }

    // The scan covers all tokens, so an ORDER BY inside a subquery is rewritten as well.
    QList<Token> run() {
        for (int i = 0; i < m_t.size(); ++i) {
            if (m_t[i].isWord(u"order")) {
                const int by = nextSignificant(m_t, i);
                if (by < m_t.size() && m_t[by].isWord(u"by")) {
                    items(nextSignificant(m_t, by));
                }
            }
        }
        return m_edits.isEmpty() ? m_t : m_edits.apply();
    }

private:
    // The items of one ORDER BY, from first to the end of its parenthesis level.
    void items(int first) {
        static const QSet<QString> enders = {"limit",     "offset", "union", "except",
                                             "intersect", "for",    "fetch"};
        int start = first;
        int last = -1;
        for (int i = first; i < m_t.size(); i = nextSignificant(m_t, i)) {
            const Token& t = m_t[i];
            // (The rewrite of INSERT .. SELECT closes the query with a ") " token.)
            const bool ends = (t.kind == Token::Kind::Punct && t.text.trimmed() == u")") || t.isPunct(u";") ||
                              isWordIn(t, enders);
            // A comma at this level ends one item; an ender ends the last item and the whole list.
            if (ends || t.isPunct(u",")) {
                item(start, last);
                if (ends) {
                    return;
                }
                start = nextSignificant(m_t, i);
                last = -1;
                continue;
            }
            // Groups and CASE..END are skipped whole, so commas inside them stay within one item.
            if (t.isPunct(u"(") || t.isWord(u"case")) {
                i = groupEnd(m_t, i);
                if (i >= m_t.size()) {
                    break;
                }
            }
            last = i;
        }
        item(start, last);
    }

    void item(int start, int last) {
        // last is -1 for an empty item, such as one between two commas, and nothing is added for
        // it.
        if (last < start || start >= m_t.size()) {
            return;
        }
        bool descending = false;
        int exprLast = last;
        // A trailing ASC or DESC chooses the null placement and is kept outside the wrapped
        // expression. Example: "name desc" becomes ms_key(name) desc NULLS LAST.
        if (m_t[last].isWord(u"desc") || m_t[last].isWord(u"asc")) {
            descending = m_t[last].isWord(u"desc");
            exprLast = prevSignificant(m_t, last);
        }
        if (exprLast < start) {
            return;
        }
        // A text column (name or alias.name) sorts by its key.
        const Token& col = m_t[exprLast];
        // single holds for one name or exactly name . name. A longer expression is never wrapped,
        // even when it ends in a text column.
        const bool single =
            exprLast == start ||
            (nextSignificant(m_t, start) < exprLast && m_t[nextSignificant(m_t, start)].isPunct(u".") &&
             nextSignificant(m_t, nextSignificant(m_t, start)) == exprLast);
        // (insertAfter puts its text first: the NULLS words go in before the wrap's ")".)
        m_edits.insertAfter(last, descending ? QStringLiteral(" NULLS LAST") : QStringLiteral(" NULLS FIRST"),
                            Token::Kind::Word);
        if (single && (col.kind == Token::Kind::Word || col.kind == Token::Kind::QuotedIdent) &&
            m_text.contains(col.value.toLower())) {
            m_edits.wrap(start, exprLast, QStringLiteral("ms_key"));
        }
    }

    const QList<Token>& m_t;
    TokenEdits m_edits;
    QSet<QString> m_text;
};

} // namespace

QList<Token> rewriteOrderBy(const QList<Token>& tokens, const Catalog* catalog) {
    return OrderByPass(tokens, catalog).run();
}

// Only CREATE [TEMP|TEMPORARY] TABLE is changed; any other statement comes back as given.
QList<Token> rewriteCreateTable(const QList<Token>& t) {
    int k = nextSignificant(t, -1);
    if (k >= t.size() || !t[k].isWord(u"create")) {
        return t;
    }
    k = nextSignificant(t, k);
    if (k < t.size() && (t[k].isWord(u"temp") || t[k].isWord(u"temporary"))) {
        k = nextSignificant(t, k);
    }
    if (k >= t.size() || !t[k].isWord(u"table")) {
        return t;
    }
    static const QSet<QString> textTypes = {"text", "varchar", "nvarchar", "char", "nchar", "ntext"};
    TokenEdits edits(t);
    // The group's tokens are blanked rather than dropped. Example: nvarchar(50) becomes vtext
    // followed by empty space tokens. Only text types call this, so decimal(10,2) keeps its
    // precision as numeric(10,2).
    const auto dropLength = [&](int i) { // "(n)" or "(p,s)" after a type name
        const int open = nextSignificant(t, i);
        if (open < t.size() && t[open].isPunct(u"(")) {
            const int close = groupEnd(t, open);
            for (int j = open; j <= close && j < t.size(); ++j) {
                edits.replace(j, makeToken(Token::Kind::Space, QString()));
            }
        }
    };
    for (int i = k; i < t.size(); ++i) {
        const Token& w = t[i];
        if (w.kind != Token::Kind::Word) {
            continue;
        }
        const QString lower = w.text.toLower();
        if (textTypes.contains(lower)) {
            edits.replace(i, makeToken(Token::Kind::Word, QStringLiteral("vtext")));
            dropLength(i);
        } else if (lower == u"datetime") {
            edits.replace(i, makeToken(Token::Kind::Word, QStringLiteral("vdatetime")));
        } else if (lower == u"image" || lower == u"blob") {
            edits.replace(i, makeToken(Token::Kind::Word, QStringLiteral("bytea")));
        } else if (lower == u"real" || lower == u"float") {
            edits.replace(i, makeToken(Token::Kind::Word, QStringLiteral("double precision")));
        } else if (lower == u"decimal") {
            edits.replace(i, makeToken(Token::Kind::Word, QStringLiteral("numeric")));
        } else if (lower == u"collate") {
            edits.replace(i, makeToken(Token::Kind::Space, QString()));
            const int name = nextSignificant(t, i);
            if (name < t.size()) {
                edits.replace(name, makeToken(Token::Kind::Space, QString()));
            }
        } else if (lower == u"autoincrement") {
            edits.replace(i, makeToken(Token::Kind::Space, QString()));
        } else if (lower == u"integer" || lower == u"int") {
            const int p = nextSignificant(t, i);
            const int key = nextSignificant(t, p);
            if (key < t.size() && t[p].isWord(u"primary") && t[key].isWord(u"key")) {
                edits.replace(i, makeToken(Token::Kind::Word,
                                           QStringLiteral("integer GENERATED BY DEFAULT AS IDENTITY")));
            }
        }
    }
    return edits.isEmpty() ? t : edits.apply();
}

// First the leading word is checked against the statement list, then each name in the statement is
// checked against the reserved prefixes and functions. Both checks throw Error carrying the SQL
// text.
void refuseServerObjects(const QList<Token>& tokens, const QString& sql) {
    static const QSet<QString> statements = {
        "copy",     "set",     "reset",   "show",     "listen",     "notify",  "unlisten", "vacuum",
        "analyze",  "explain", "cluster", "reindex",  "checkpoint", "lock",    "grant",    "revoke",
        "do",       "call",    "prepare", "execute",  "deallocate", "discard", "load",     "security",
        "comment",  "begin",   "commit",  "rollback", "savepoint",  "release", "start",    "abort",
        "end",      "pragma",  "attach",  "detach",   "replace",    "import",  "refresh",  "truncate",
        "reassign", "owned",   "declare", "fetch",    "move",       "close"};
    static const QSet<QString> names = {"information_schema", "set_config",      "current_setting", "dblink",
                                        "query_to_xml",       "database_to_xml", "table_to_xml"};
    const int first = nextSignificant(tokens, -1);
    if (first < tokens.size() && isWordIn(tokens[first], statements)) {
        // The word is named in upper case, e.g. "VACUUM is not a statement of this database".
        throw Error(
            QStringLiteral("%1 is not a statement of this database").arg(tokens[first].text.toUpper()), sql);
    }
    for (int i = 0; i < tokens.size(); ++i) {
        const Token& t = tokens[i];
        if (t.kind != Token::Kind::Word && t.kind != Token::Kind::QuotedIdent) {
            continue;
        }
        const int before = prevSignificant(tokens, i);
        if (before >= 0 && tokens[before].isWord(u"collate")) {
            continue; // the embedded engine's collation name, dropped by rewriteCreateTable
        }
        // Names are compared lower-cased, so PG_Class is refused just as pg_class is.
        const QString w = t.value.toLower();
        if (w.startsWith(u"pg_") || w.startsWith(u"pragma_") || w.startsWith(u"tarvo_") ||
            w.startsWith(u"lo_") || names.contains(w)) {
            // The words of the embedded engine's refusals, so that both engines say the same.
            throw Error(QStringLiteral("not authorized: access to %1 is prohibited").arg(t.value), sql);
        }
    }
}

} // namespace tarvo::tsql
