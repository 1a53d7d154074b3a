/*
 * Rewrites a tokenised statement so that values match the kinds of the columns they meet.
 * collectTables asks the Catalog for the columns of each table named after FROM, JOIN, UPDATE or
 * INTO, collects the datetime column names, and takes the first UPDATE or INTO table as the write
 * target. comparisons then wraps text literals and parameters compared with a datetime column in
 * ms_datetime. update or insert wraps each value written to a datetime, int or decimal target
 * column in the matching function. Edits gather in one shared TokenEdits and are applied at the
 * end, except for INSERT .. SELECT, which is rebuilt around a common table expression.
 */
#include "columns.h"

#include "tokenlist.h"

#include "platform/text/error.h"

#include <QHash>
#include <QSet>

namespace tarvo::tsql {

namespace {

using Kind = ColumnInfo::Kind;

// Picks the conversion for a value written to column c. The identity column gets none, and so do
// text, bytes and other kinds, which are stored as given.
QString writeFunction(const ColumnInfo& c) {
    if (c.identity) {
        return {};
    }
    switch (c.kind) {
    case Kind::DateTime:
        return QStringLiteral("ms_datetime");
    case Kind::Int:
        return QStringLiteral("ms_int");
    case Kind::Decimal:
        return QStringLiteral("ms_decimal");
    default:
        return {};
    }
}

bool isName(const Token& t) {
    return t.kind == Token::Kind::Word || t.kind == Token::Kind::QuotedIdent;
}

bool isComparison(const Token& t) {
    static const QSet<QString> ops = {"=", "==", "<>", "!=", "<", "<=", ">", ">=", "!<", "!>"};
    return t.kind == Token::Kind::Punct && ops.contains(t.text);
}

// Only string literals and parameters are converted; numbers, column names and expressions are
// left as written.
bool isValueToken(const Token& t) {
    return t.kind == Token::Kind::String || t.kind == Token::Kind::Param;
}

class ColumnPass {
public:
    ColumnPass(const QList<Token>& t, const Catalog& catalog, const QString& sql)
        : m_t(t)
        , m_catalog(catalog)
        , m_sql(sql)
        , m_edits(t) {}

    QList<Token> run() {
        collectTables();
        // A statement that names no datetime column and no write target needs no edit, so the
        // tokens go back unchanged.
        if (m_dateColumns.isEmpty() && m_target.isEmpty()) {
            return m_t;
        }
        comparisons();
        // Starting from -1 yields the first non-trivia token, and that first word chooses between
        // the UPDATE and INSERT rewrites.
        const int first = nextSignificant(m_t, -1);
        if (first < m_t.size() && m_t[first].isWord(u"update")) {
            update(first);
        } else if (first < m_t.size() && m_t[first].isWord(u"insert")) {
            // insert applies the shared edits itself, including those from comparisons, because
            // its INSERT .. SELECT form returns a rebuilt list.
            return insert();
        }
        return m_edits.isEmpty() ? m_t : m_edits.apply();
    }

private:
    [[noreturn]] void fail(const QString& message) const { throw Error(message, m_sql); }

    int next(int i) const { return nextSignificant(m_t, i); }
    int prev(int i) const { return prevSignificant(m_t, i); }
    bool at(int i, QStringView word) const { return i < m_t.size() && m_t[i].isWord(word); }
    bool punct(int i, QStringView p) const { return i >= 0 && i < m_t.size() && m_t[i].isPunct(p); }

    // The tables after FROM (and its comma list), JOIN, UPDATE and INTO, with their columns.
    void collectTables() {
        // After any of these words, a comma no longer separates table names of the FROM list.
        static const QSet<QString> listEnd = {"where",  "group",     "order", "having", "union",
                                              "except", "intersect", "limit", "join",   "on",
                                              "set",    "values",    "select"};
        for (int i = next(-1); i < m_t.size(); i = next(i)) {
            const Token& t = m_t[i];
            const bool from = t.isWord(u"from");
            if (!from && !t.isWord(u"join") && !t.isWord(u"update") && !t.isWord(u"into")) {
                continue;
            }
            int k = next(i);
            // Only UPDATE and INTO name a write target; tables after FROM and JOIN only contribute
            // their datetime columns.
            addTable(k, t.isWord(u"update") || t.isWord(u"into"));
            if (!from) {
                continue;
            }
            // depth keeps commas inside a subquery or call from being read as more tables.
            // Example: in "from a, (select ..) x, b", the comma before b is at depth 0 and adds b,
            // while the "(" after the first comma is no name and is skipped. A ")" taking depth
            // below 0 closes the group the FROM stands in.
            int depth = 0;
            for (k = next(k); k < m_t.size(); k = next(k)) {
                const Token& u = m_t[k];
                if (u.isPunct(u"(")) {
                    ++depth;
                } else if (u.isPunct(u")")) {
                    if (--depth < 0) {
                        break;
                    }
                } else if (depth == 0 && u.kind == Token::Kind::Word && listEnd.contains(u.text.toLower())) {
                    break;
                } else if (depth == 0 && u.isPunct(u",")) {
                    addTable(next(k), false);
                }
            }
        }
    }

    void addTable(int i, bool target) {
        // A token that is no name is skipped, and so is a name followed by ".", as in a.b; only an
        // unqualified name is looked up.
        if (i >= m_t.size() || !isName(m_t[i]) ||
            (i + 1 < m_t.size() && next(i) < m_t.size() && punct(next(i), u"."))) {
            return;
        }
        const QList<ColumnInfo> columns = m_catalog.columns(m_t[i].value);
        for (const ColumnInfo& c : columns) {
            // The datetime names of all tables share one lower-case set, so a name counts as
            // datetime if any named table declares it so.
            if (c.kind == Kind::DateTime) {
                m_dateColumns.insert(c.name.toLower());
            }
        }
        // Only the first UPDATE or INTO table becomes the target, and m_targetAt keeps its token
        // for the column list that insert may add after it.
        if (target && m_target.isEmpty()) {
            m_target = columns;
            m_targetAt = i;
        }
    }

    bool isDateColumn(int i) const {
        // A name before "(" is a call and a name before "." is a qualifier, so neither counts as a
        // column. Matching is case-insensitive.
        if (i < 0 || i >= m_t.size() || !isName(m_t[i]) || punct(next(i), u"(") || punct(next(i), u".")) {
            return false;
        }
        return m_dateColumns.contains(m_t[i].value.toLower());
    }

    void readAsDateTime(int i) {
        // A value can be reached from a datetime column on either side of it; m_converted makes
        // sure it is wrapped once.
        if (i >= 0 && i < m_t.size() && isValueToken(m_t[i]) && !m_converted.contains(i)) {
            m_converted.insert(i);
            m_edits.wrap(i, i, QStringLiteral("ms_datetime"));
        }
    }

    // For each datetime column, converts a value just before it across a comparison ('x' < d).
    // After the column, an optional NOT is skipped, so NOT BETWEEN and NOT IN are also handled.
    // Then it converts the value across a comparison, both bounds of BETWEEN, or the single-token
    // items of IN (...).
    void comparisons() {
        for (int i = next(-1); i < m_t.size(); i = next(i)) {
            if (!isDateColumn(i)) {
                continue;
            }
            const int p = prev(i);
            if (p >= 0 && isComparison(m_t[p])) {
                readAsDateTime(prev(p));
            }
            int n = next(i);
            if (at(n, u"not")) {
                n = next(n);
            }
            if (n >= m_t.size()) {
                continue;
            }
            if (isComparison(m_t[n])) {
                readAsDateTime(next(n));
            } else if (m_t[n].isWord(u"between")) {
                const int low = next(n);
                readAsDateTime(low);
                if (at(next(low), u"and")) {
                    readAsDateTime(next(next(low)));
                }
            } else if (m_t[n].isWord(u"in") && punct(next(n), u"(")) {
                // Steps two tokens at a time (item, separator). Example: in ('a', 'b') both are
                // wrapped; in ('a' + x, 'b') the "+" after 'a' stops the walk before anything is
                // wrapped.
                for (int k = next(next(n)); k < m_t.size(); k = next(next(k))) {
                    if (punct(next(k), u",") || punct(next(k), u")")) {
                        readAsDateTime(k);
                    }
                    if (!punct(next(k), u",")) {
                        break;
                    }
                }
            }
        }
    }

    // Case-insensitive lookup; nullptr when the target lacks the name, and callers then convert
    // nothing.
    const ColumnInfo* targetColumn(const QString& name) const {
        for (const ColumnInfo& c : m_target) {
            if (c.name.compare(name, Qt::CaseInsensitive) == 0) {
                return &c;
            }
        }
        return nullptr;
    }

    // Wraps the expression from i up to (not including) the first token at depth 0 that ends it.
    int wrapExpression(int i, const QString& function, const QSet<QString>& endWords) {
        int last = -1;
        int k = i;
        for (; k < m_t.size(); k = next(k)) {
            const Token& t = m_t[k];
            if (t.isPunct(u",") || t.isPunct(u")") ||
                (t.kind == Token::Kind::Word && endWords.contains(t.text.toLower()))) {
                break;
            }
            if (t.isPunct(u"(") || t.isWord(u"case")) {
                k = groupEnd(m_t, k);
                if (k >= m_t.size()) {
                    break;
                }
            }
            last = k;
        }
        if (last >= 0 && !function.isEmpty()) {
            m_edits.wrap(i, last, function);
        }
        return k;
    }

    void update(int first) {
        static const QSet<QString> ends = {"from", "where", "order", "limit", "returning"};
        int k = next(first); // the table
        // Skips everything between the table name and SET.
        while (k < m_t.size() && !m_t[k].isWord(u"set")) {
            k = next(k);
        }
        for (k = next(k); k < m_t.size();) {
            int column = k;
            // For a qualified t.a, the name after the dot is the column.
            if (punct(next(k), u".")) {
                column = next(next(k));
            }
            const int eq = next(column);
            if (column >= m_t.size() || !isName(m_t[column]) || !punct(eq, u"=")) {
                return; // not a form this pass rewrites; the engine reports it
            }
            const ColumnInfo* c = targetColumn(m_t[column].value);
            k = wrapExpression(next(eq), c ? writeFunction(*c) : QString(), ends);
            // A value not ended by a comma closes the SET list, at one of the end words or at the
            // end of the statement.
            if (!punct(k, u",")) {
                return;
            }
            k = next(k);
        }
    }

    // Without a column list, each non-identity column in table order is a target, and that list is
    // written out after the table name. The identity column then takes its default. VALUES rows
    // are wrapped by position; any other source goes to insertFromQuery.
    QList<Token> insert() {
        if (m_targetAt < 0) {
            return m_edits.isEmpty() ? m_t : m_edits.apply();
        }
        QList<ColumnInfo> targets;
        int k = next(m_targetAt);
        if (punct(k, u"(")) {
            const int close = groupEnd(m_t, k);
            for (int c = next(k); c < close; c = next(c)) {
                if (isName(m_t[c])) {
                    const ColumnInfo* info = targetColumn(m_t[c].value);
                    // A listed name the table lacks gets kind Other, so its value is written
                    // unconverted.
                    targets.append(info ? *info : ColumnInfo{m_t[c].value, Kind::Other, false});
                }
            }
            k = next(close);
        } else {
            QStringList names;
            for (const ColumnInfo& c : m_target) {
                if (!c.identity) {
                    targets.append(c);
                    names.append(c.name);
                }
            }
            // No list is added before DEFAULT VALUES, where there are no values to line up.
            if (k < m_t.size() && !m_t[k].isWord(u"default")) {
                m_edits.insertAfter(m_targetAt, QStringLiteral(" (") + names.join(u',') + u')',
                                    Token::Kind::Space);
            }
        }
        if (k >= m_t.size()) {
            return m_edits.isEmpty() ? m_t : m_edits.apply();
        }
        if (m_t[k].isWord(u"values")) {
            // Each row must be followed by a comma to reach the next one. Example: VALUES
            // (1,'x'),(2,'y') gives two rows.
            for (int row = next(k); punct(row, u"("); row = next(next(groupEnd(m_t, row)))) {
                int e = next(row);
                for (int column = 0; e < m_t.size() && !m_t[e].isPunct(u")"); ++column) {
                    // Values beyond the known targets get no conversion, and an empty end-word set
                    // means only "," or ")" ends a value.
                    const QString f = column < targets.size() ? writeFunction(targets[column]) : QString();
                    e = wrapExpression(e, f, {});
                    if (punct(e, u",")) {
                        e = next(e);
                    }
                }
                if (!punct(next(groupEnd(m_t, row)), u",")) {
                    break;
                }
            }
            return m_edits.isEmpty() ? m_t : m_edits.apply();
        }
        return insertFromQuery(k, targets);
    }

    // INSERT .. SELECT: the query becomes a common table expression whose columns are converted:
    // WITH tarvo_src(c1, ..) AS (query) INSERT INTO t (..) SELECT ms_datetime(c1), .. FROM tarvo_src
    QList<Token> insertFromQuery(int source, const QList<ColumnInfo>& targets) {
        bool any = false;
        QStringList names;
        QStringList values;
        for (int i = 0; i < targets.size(); ++i) {
            const QString name = QStringLiteral("tarvo_c%1").arg(i + 1);
            const QString f = writeFunction(targets[i]);
            any = any || !f.isEmpty();
            names << name;
            values << (f.isEmpty() ? name : f + u'(' + name + u')');
        }
        // Earlier edits, such as the added column list, are applied first so that both halves of
        // the rebuilt statement carry them. If no target needs a conversion, that edited list is
        // the result.
        const QList<Token> edited = m_edits.isEmpty() ? m_t : m_edits.apply();
        if (!any) {
            return edited;
        }
        // The query keeps its tokens (and the source position of its first one) in the edited list.
        int sourceAt = 0;
        while (sourceAt < edited.size() && edited[sourceAt].pos != m_t[source].pos) {
            ++sourceAt;
        }
        // Example: with targets d datetime and n text, INSERT INTO t (d,n) SELECT x, y FROM s
        // becomes WITH tarvo_src(tarvo_c1,tarvo_c2) AS (SELECT x, y FROM s, then a newline and ")
        // ", then INSERT INTO t (d,n) SELECT ms_datetime(tarvo_c1),tarvo_c2 FROM tarvo_src.
        QList<Token> out;
        out.append(makeToken(Token::Kind::Word, QStringLiteral("WITH tarvo_src(") + names.join(u',') +
                                                    QStringLiteral(") AS (")));
        out += edited.mid(sourceAt);
        // The newline keeps a trailing line comment at the end of the query from swallowing the
        // closing parenthesis.
        out.append(makeToken(Token::Kind::Space, QStringLiteral("\n")));
        out.append(makeToken(Token::Kind::Punct, QStringLiteral(") ")));
        out += edited.mid(0, sourceAt);
        out.append(makeToken(Token::Kind::Word, QStringLiteral(" SELECT ") + values.join(u',') +
                                                    QStringLiteral(" FROM tarvo_src")));
        return out;
    }

    const QList<Token>& m_t;
    const Catalog& m_catalog;
    const QString& m_sql;
    TokenEdits m_edits;
    // Lower-case names of datetime columns across all named tables.
    QSet<QString> m_dateColumns;
    QList<ColumnInfo> m_target;
    // Token index of the target table name; -1 when the statement names none.
    int m_targetAt = -1;
    // Token indexes already wrapped in ms_datetime.
    QSet<int> m_converted;
};

} // namespace

QList<Token> rewriteForColumns(const QList<Token>& tokens, const Catalog& catalog, const QString& sql) {
    return ColumnPass(tokens, catalog, sql).run();
}

} // namespace tarvo::tsql
