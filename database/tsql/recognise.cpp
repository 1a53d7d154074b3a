/*
 * Sorts a statement text into plain SQL, a procedure call, an sp_executesql call, a backup, a
 * restore or the whole restore batch, and turns sp_executesql declaration text into parameter
 * names. recognise tokenizes the text, keeps the significant tokens and decides by the first word.
 * Texts starting with backup, restore or alter are matched against fixed word patterns. Texts
 * starting with exec/execute, or with any word that is not a statement keyword, go to CallParser,
 * which reads comma-separated literal or parameter arguments. Malformed calls throw tarvo::Error
 * carrying the original text.
 */
#include "recognise.h"

#include "tokenizer.h"

#include "platform/text/error.h"

#include <QSet>

namespace tarvo::tsql {

namespace {

// First words that start a statement; any other first word names a procedure.
const QSet<QString>& statementKeywords() {
    // Built once on first use. Callers look words up lowercased, so every entry is lowercase.
    // recognise treats a first word found here as plain SQL, and CallParser treats such a word
    // after an argument as the start of a second statement.
    static const QSet<QString> words = {
        QStringLiteral("select"),    QStringLiteral("insert"),     QStringLiteral("update"),
        QStringLiteral("delete"),    QStringLiteral("with"),       QStringLiteral("create"),
        QStringLiteral("drop"),      QStringLiteral("alter"),      QStringLiteral("begin"),
        QStringLiteral("commit"),    QStringLiteral("rollback"),   QStringLiteral("end"),
        QStringLiteral("pragma"),    QStringLiteral("explain"),    QStringLiteral("replace"),
        QStringLiteral("values"),    QStringLiteral("vacuum"),     QStringLiteral("analyze"),
        QStringLiteral("attach"),    QStringLiteral("detach"),     QStringLiteral("reindex"),
        QStringLiteral("savepoint"), QStringLiteral("release"),    QStringLiteral("if"),
        QStringLiteral("declare"),   QStringLiteral("set"),        QStringLiteral("use"),
        QStringLiteral("truncate"),  QStringLiteral("backup"),     QStringLiteral("restore"),
        QStringLiteral("print"),     QStringLiteral("merge"),      QStringLiteral("grant"),
        QStringLiteral("revoke"),    QStringLiteral("deny"),       QStringLiteral("while"),
        QStringLiteral("return"),    QStringLiteral("goto"),       QStringLiteral("raiserror"),
        QStringLiteral("throw"),     QStringLiteral("waitfor"),    QStringLiteral("open"),
        QStringLiteral("close"),     QStringLiteral("fetch"),      QStringLiteral("deallocate"),
        QStringLiteral("dbcc"),      QStringLiteral("checkpoint"), QStringLiteral("kill"),
        QStringLiteral("bulk"),      QStringLiteral("go"),         QStringLiteral("exec"),
        QStringLiteral("execute"),   QStringLiteral("commit"),     QStringLiteral("save")};
    return words;
}

// Matches significant tokens against a pattern of words; "<db>" takes a name (the same one each
// time), "<file>" a text literal. Trailing ";" tokens are allowed.
bool matchPattern(const QList<Token>& t, const QStringList& pattern, Recognised& r) {
    // db stays a null QString until the first "<db>" is met, which is how a later "<db>" knows it
    // must equal that name, compared without case.
    int i = 0;
    QString db;
    for (const QString& p : pattern) {
        // Semicolons are skipped before every pattern word, not only at the end, so ";" may also
        // sit between the statements of the restore batch.
        while (i < t.size() && t[i].isPunct(u";")) {
            ++i;
        }
        if (i >= t.size()) {
            return false;
        }
        // Literal words are compared on the token's text, so a pattern item such as "=" or "<>"
        // matches a punctuation token, and "- 1" expects two tokens.
        const Token& tok = t[i++];
        if (p == QStringLiteral("<db>")) {
            if (tok.kind != Token::Kind::Word && tok.kind != Token::Kind::QuotedIdent) {
                return false;
            }
            if (!db.isNull() && db.compare(tok.value, Qt::CaseInsensitive) != 0) {
                return false;
            }
            db = tok.value;
        } else if (p == QStringLiteral("<file>")) {
            if (tok.kind != Token::Kind::String) {
                return false;
            }
            r.file = tok.value;
        } else if (tok.text.compare(p, Qt::CaseInsensitive) != 0) {
            return false;
        }
    }
    while (i < t.size() && t[i].isPunct(u";")) {
        ++i;
    }
    // Any token left over fails the match, so "backup database x to disk = 'f' with init" cannot
    // match the shorter form without WITH INIT.
    if (i != t.size()) {
        return false;
    }
    r.database = db;
    return true;
}

QStringList words(const char* text) {
    return QString::fromLatin1(text).split(u' ', Qt::SkipEmptyParts);
}

bool recogniseBackupRestore(const QList<Token>& t, Recognised& r) {
    // Items are space-separated so that split yields one pattern word per token, e.g. "@@error" as
    // one word and "<>" as one punctuation item.
    static const QString errorCheck = QStringLiteral(" if @@error <> 0 begin select id = - 1 end ");
    // One pattern for the whole batch, with "<db>" three times, so all three database names must
    // be the same.
    static const QStringList batch =
        (QStringLiteral("alter database <db> set offline with rollback immediate") + errorCheck +
         QStringLiteral("restore database <db> from disk = <file> with replace") + errorCheck +
         QStringLiteral("alter database <db> set online with rollback immediate") + errorCheck +
         QStringLiteral("select id = 0"))
            .split(u' ', Qt::SkipEmptyParts);
    struct Form {
        QStringList pattern;
        Recognised::Kind kind;
        bool option;
    };
    // Forms are tried in order and the first match sets kind and option. option is true for the
    // batch and for the forms ending in WITH INIT or WITH REPLACE.
    static const QList<Form> forms = {
        {batch, Recognised::Kind::RestoreBatch, true},
        {words("backup database <db> to disk = <file> with init"), Recognised::Kind::Backup, true},
        {words("backup database <db> to disk = <file>"), Recognised::Kind::Backup, false},
        {words("restore database <db> from disk = <file> with replace"), Recognised::Kind::Restore, true},
        {words("restore database <db> from disk = <file>"), Recognised::Kind::Restore, false},
    };
    for (const Form& f : forms) {
        if (matchPattern(t, f.pattern, r)) {
            r.kind = f.kind;
            r.option = f.option;
            return true;
        }
    }
    return false;
}

class CallParser {
public:
    // Holds references to the text and the token list, so a parser must not outlive the locals of
    // recognise that it reads.
    CallParser(const QString& sql, const QList<Token>& t)
        : m_sql(sql)
        , m_t(t) {}

    // Arguments from index i to the end: value {, value}, each optionally "@name = value".
    QList<CallArg> args(int i) {
        QList<CallArg> out;
        int end = int(m_t.size());
        // Trailing semicolons are cut so that "exec p 1;" ends cleanly. A ";" with more tokens
        // behind it stays inside the range and is refused below.
        while (end > i && m_t[end - 1].isPunct(u";")) {
            --end;
        }
        while (i < end) {
            CallArg a;
            // A named argument needs a Param token with a name ("?" has an empty value) followed
            // by "=". For example, "@a = -2" gives name "a" and moves i onto "-".
            if (m_t[i].kind == Token::Kind::Param && !m_t[i].value.isEmpty() && i + 1 < end &&
                m_t[i + 1].isPunct(u"=")) {
                a.name = m_t[i].value;
                i += 2;
            }
            // Catches a name with nothing after it, such as "@a =" at the end.
            if (i >= end) {
                fail();
            }
            i = value(i, end, a);
            out.append(a);
            // After each value, the next token must be a comma with something after it: "prX 'a'
            // 'b'" and "prX 'a'," both fail here.
            if (i < end) {
                refuseNextStatement(i);
                if (!m_t[i].isPunct(u",") || i + 1 >= end) {
                    fail();
                }
                ++i;
            }
        }
        return out;
    }

private:
    [[noreturn]] void fail() const {
        throw Error(QStringLiteral("Procedure arguments must be literals or parameters separated by commas"),
                    m_sql);
    }

    // After an argument, a ";" with more behind it or a word that starts a statement begins a
    // second statement: "exec p 1 select 2" is two statements, not a malformed argument list.
    void refuseNextStatement(int i) const {
        if (m_t[i].isPunct(u";")) {
            throw Error(QStringLiteral("Only one statement per text is allowed; found more after \";\""),
                        m_sql);
        }
        // Checked before the comma test so that "exec p 1 select 2" reports a second statement
        // rather than a malformed argument list.
        if (m_t[i].kind == Token::Kind::Word && statementKeywords().contains(m_t[i].text.toLower())) {
            throw Error(
                QStringLiteral("Only one statement per text is allowed; another statement starts at \"%1\"")
                    .arg(m_t[i].text),
                m_sql);
        }
    }

    // Returns the index just past the consumed tokens. Strings keep their unescaped value (so
    // 'o''k' becomes o'k), numbers keep their text as written, and parameters keep their name.
    // Null and Default leave value empty.
    int value(int i, int end, CallArg& a) const {
        const Token& t = m_t[i];
        switch (t.kind) {
        case Token::Kind::String:
            a.kind = CallArg::Kind::Text;
            a.value = t.value;
            return i + 1;
        case Token::Kind::Number:
            a.kind = CallArg::Kind::Number;
            a.value = t.text;
            return i + 1;
        case Token::Kind::Param:
            a.kind = CallArg::Kind::Param;
            a.value = t.value;
            return i + 1;
        case Token::Kind::Word:
            if (t.isWord(u"null")) {
                a.kind = CallArg::Kind::Null;
                return i + 1;
            }
            if (t.isWord(u"default")) {
                a.kind = CallArg::Kind::Default;
                return i + 1;
            }
            break;
        case Token::Kind::Punct:
            // A sign joined to a number counts as one argument: "-2" gives "-2" and "+5" gives
            // "5". Any other expression, such as "a+1", ends in fail().
            if ((t.isPunct(u"-") || t.isPunct(u"+")) && i + 1 < end &&
                m_t[i + 1].kind == Token::Kind::Number) {
                a.kind = CallArg::Kind::Number;
                a.value = (t.text == u"-" ? QStringLiteral("-") : QString()) + m_t[i + 1].text;
                return i + 2;
            }
            break;
        default:
            break;
        }
        fail();
    }

    const QString& m_sql;
    const QList<Token>& m_t;
};

} // namespace

Recognised recognise(const QString& sql) {
    // Works on significant tokens only, so comments do not affect the classification.
    const QList<Token> t = significant(tokenize(sql));
    Recognised r;
    // An empty text, or one that starts with something other than a word or quoted identifier,
    // stays Kind::Sql.
    if (t.isEmpty() || (t[0].kind != Token::Kind::Word && t[0].kind != Token::Kind::QuotedIdent)) {
        return r;
    }
    if (t[0].isWord(u"backup") || t[0].isWord(u"restore") || t[0].isWord(u"alter")) {
        // An unmatched ALTER falls through as plain SQL (e.g. "alter table t add c int"), while an
        // unmatched BACKUP or RESTORE throws, e.g. "Unsupported form of BACKUP" for "backup log
        // ...".
        if (!recogniseBackupRestore(t, r) && !t[0].isWord(u"alter")) {
            throw Error(QStringLiteral("Unsupported form of %1").arg(t[0].text.toUpper()), sql);
        }
        return r;
    }
    // nameAt is 0 for a bare call such as "prTest", and 1 after exec/execute.
    int nameAt = 0;
    if (t[0].isWord(u"exec") || t[0].isWord(u"execute")) {
        nameAt = 1;
        if (t.size() < 2 || (t[1].kind != Token::Kind::Word && t[1].kind != Token::Kind::QuotedIdent)) {
            throw Error(QStringLiteral("EXEC needs a procedure name"), sql);
        }
    } else if (t[0].kind == Token::Kind::Word && statementKeywords().contains(t[0].text.toLower())) {
        return r;
    }
    CallParser parser(sql, t);
    // The name comes from the token's value, so a bracketed name is used without its brackets.
    r.name = t[nameAt].value;
    r.args = parser.args(nameAt + 1);
    if (r.name.compare(QStringLiteral("sp_executesql"), Qt::CaseInsensitive) != 0) {
        r.kind = Recognised::Kind::Call;
        return r;
    }
    r.kind = Recognised::Kind::ExecuteSql;
    // The first argument must be the statement text, and a second argument, if present, must be
    // the declaration text. Anything after these is a value for the declared parameters.
    if (r.args.isEmpty() || r.args[0].kind != CallArg::Kind::Text ||
        (r.args.size() > 1 && r.args[1].kind != CallArg::Kind::Text)) {
        throw Error(QStringLiteral("sp_executesql needs a statement text and a parameter declaration text"),
                    sql);
    }
    // Taking both texts out leaves args holding only the parameter values: for "exec sp_executesql
    // N'..', N'@P1 int', 5", args becomes {5}.
    r.statement = r.args.takeFirst().value;
    if (!r.args.isEmpty()) {
        r.declarations = r.args.takeFirst().value;
    }
    return r;
}

QStringList parseParamDeclarations(const QString& declarations) {
    const QList<Token> t = significant(tokenize(declarations));
    QStringList names;
    int depth = 0;
    // expectName alternates with skipping the type. depth keeps the comma in "decimal(18,2)" from
    // being read as a separator.
    bool expectName = true;
    for (const Token& tok : t) {
        if (expectName) {
            // A Param token is not enough: its text must start with "@", so ":P1 int" and "P1 int"
            // are both refused.
            if (tok.kind != Token::Kind::Param || tok.value.isEmpty() || !tok.text.startsWith(u'@')) {
                throw Error(QStringLiteral("Malformed parameter declarations: %1").arg(declarations));
            }
            names.append(tok.value);
            expectName = false;
        } else if (tok.isPunct(u"(")) {
            ++depth;
        } else if (tok.isPunct(u")")) {
            --depth;
        } else if (tok.isPunct(u",") && depth == 0) {
            expectName = true;
        }
    }
    // A trailing comma leaves expectName set after at least one name and throws. An empty text
    // returns an empty list without error.
    if (expectName && !names.isEmpty()) {
        throw Error(QStringLiteral("Malformed parameter declarations: %1").arg(declarations));
    }
    return names;
}

} // namespace tarvo::tsql
