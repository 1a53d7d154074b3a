#pragma once
// Tokenizer of the system's T-SQL statement texts. Rewrites work on these tokens, never inside
// literals or comments.

#include <QList>
#include <QString>

namespace tarvo::tsql {

struct Token {
    enum class Kind {
        Space,       // blanks and line breaks
        Comment,     // "-- ..." or "/* ... */" (nested), text kept as written
        Word,        // identifier or keyword (also "@@error")
        QuotedIdent, // [ident] or "ident"; value holds the name
        String,      // '...' or N'...'; value holds the decoded text
        Number,      // 12, 1.5, 1e3
        Param,       // :Name, @Name or ?; value holds the name without the sign ("" for ?)
        Punct        // operators and punctuation: ( ) , ; = <> <= >= != . * + - / % || etc.
    };
    Kind kind = Kind::Space;
    QString text;  // the token as written
    QString value; // decoded value (strings, quoted identifiers, parameters); else the text
    int pos = 0;   // offset in the source text

    bool isWord(QStringView w) const {
        return kind == Kind::Word && text.compare(w, Qt::CaseInsensitive) == 0;
    }
    bool isPunct(QStringView p) const { return kind == Kind::Punct && text == p; }
    bool isTrivia() const { return kind == Kind::Space || kind == Kind::Comment; }
};

// Splits a statement text into tokens. Throws tarvo::Error on an unterminated literal, quoted
// identifier or comment.
QList<Token> tokenize(const QString& sql);

// The tokens without blanks and comments.
QList<Token> significant(const QList<Token>& tokens);

// Quotes a text as a T-SQL/SQLite literal: 'it''s'.
QString quoteLiteral(const QString& text);

} // namespace tarvo::tsql
