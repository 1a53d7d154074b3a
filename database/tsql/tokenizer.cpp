/*
 * Splits a T-SQL text into a flat list of tokens whose texts, joined in order, give back the input
 * exactly, so later passes can edit tokens and keep blanks and comments. A Scanner walks the
 * string once with a cursor. run() picks the token kind from the current character plus one or two
 * characters of lookahead, then a helper advances the cursor and appends the token. An
 * unterminated literal, quoted name or block comment throws. significant() filters the trivia out
 * of a result, and quoteLiteral() reverses the quote decoding done for string tokens.
 */
#include "tokenizer.h"

#include "platform/text/error.h"

namespace tarvo::tsql {

namespace {

bool isWordStart(QChar c) {
    // Code points from 0x80 up count as word characters, so names outside ASCII stay a single Word
    // token.
    return c.isLetter() || c == u'_' || c == u'#' || c.unicode() >= 0x80;
}

bool isWordChar(QChar c) {
    return isWordStart(c) || c.isDigit() || c == u'$';
}

struct Scanner {
    const QString& s;
    int i = 0;
    QList<Token> out;

    // Past the end this returns a null QChar, which matches none of the characters tested, so
    // lookahead such as at(i + 2) needs no bounds check.
    QChar at(int k) const { return k < s.size() ? s[k] : QChar(); }

    // text always spans start..i, so push and pushValue must be called after the cursor has moved
    // past the token; value differs from text only where the caller decodes it.
    void push(Token::Kind kind, int start) { pushValue(kind, start, s.mid(start, i - start)); }

    void pushValue(Token::Kind kind, int start, const QString& value) {
        Token t;
        t.kind = kind;
        t.pos = start;
        t.text = s.mid(start, i - start);
        t.value = value;
        out.append(std::move(t));
    }

    [[noreturn]] void fail(const QString& what, int start) const {
        throw Error(QStringLiteral("%1 starting at position %2 is not terminated").arg(what).arg(start + 1),
                    s);
    }

    // A doubled quote decodes to one: 'it''s' gives the value it's while text keeps 'it''s'. For
    // N'..' run() has already stepped over the N, and start still points at it, so the token's
    // text includes the prefix.
    void string(int start) { // i is on the opening quote
        QString value;
        ++i;
        for (;;) {
            if (i >= s.size()) {
                fail(QStringLiteral("Text literal"), start);
            }
            if (s[i] == u'\'') {
                if (at(i + 1) == u'\'') {
                    value += u'\'';
                    i += 2;
                    continue;
                }
                ++i;
                break;
            }
            value += s[i++];
        }
        pushValue(Token::Kind::String, start, value);
    }

    // Same doubling rule with the closing character: [a]]b] decodes to the name a]b.
    void quotedIdent(int start, QChar close) {
        QString value;
        ++i;
        for (;;) {
            if (i >= s.size()) {
                fail(QStringLiteral("Quoted name"), start);
            }
            if (s[i] == close) {
                if (at(i + 1) == close) {
                    value += close;
                    i += 2;
                    continue;
                }
                ++i;
                break;
            }
            value += s[i++];
        }
        pushValue(Token::Kind::QuotedIdent, start, value);
    }

    void blockComment(int start) {
        int depth = 0;
        while (i < s.size()) {
            if (s[i] == u'/' && at(i + 1) == u'*') {
                ++depth;
                i += 2;
            } else if (s[i] == u'*' && at(i + 1) == u'/') {
                --depth;
                i += 2;
                if (depth == 0) {
                    push(Token::Kind::Comment, start);
                    return;
                }
            } else {
                ++i;
            }
        }
        fail(QStringLiteral("Comment"), start);
    }

    // An exponent is taken only when a digit follows the e, with an optional sign between: 1.5e-3
    // is one Number, while "1e" gives Number 1 followed by Word e.
    void number(int start) {
        while (at(i).isDigit()) {
            ++i;
        }
        if (at(i) == u'.') {
            ++i;
            while (at(i).isDigit()) {
                ++i;
            }
        }
        if ((at(i) == u'e' || at(i) == u'E') &&
            (at(i + 1).isDigit() || ((at(i + 1) == u'+' || at(i + 1) == u'-') && at(i + 2).isDigit()))) {
            i += 2;
            while (at(i).isDigit()) {
                ++i;
            }
        }
        push(Token::Kind::Number, start);
    }

    void run() {
        static const QStringList twoCharOps = {
            QStringLiteral("<>"), QStringLiteral("<="), QStringLiteral(">="), QStringLiteral("!="),
            QStringLiteral("!<"), QStringLiteral("!>"), QStringLiteral("||"), QStringLiteral("=="),
            QStringLiteral("<<"), QStringLiteral(">>")};
        while (i < s.size()) {
            const int start = i;
            const QChar c = s[i];
            if (c.isSpace()) {
                while (i < s.size() && s[i].isSpace()) {
                    ++i;
                }
                push(Token::Kind::Space, start);
            } else if (c == u'-' && at(i + 1) == u'-') {
                // The line comment stops before the newline, which then begins the next Space
                // token.
                while (i < s.size() && s[i] != u'\n') {
                    ++i;
                }
                push(Token::Kind::Comment, start);
            } else if (c == u'/' && at(i + 1) == u'*') {
                blockComment(start);
            } else if (c == u'\'') {
                string(start);
            } else if ((c == u'N' || c == u'n') && at(i + 1) == u'\'') {
                ++i;
                string(start);
            } else if (c == u'[') {
                quotedIdent(start, u']');
            } else if (c == u'"') {
                quotedIdent(start, u'"');
            } else if (c.isDigit() || (c == u'.' && at(i + 1).isDigit())) {
                number(start);
            } else if (c == u'@' && at(i + 1) == u'@') {
                i += 2;
                while (i < s.size() && isWordChar(s[i])) {
                    ++i;
                }
                push(Token::Kind::Word, start);
            } else if ((c == u'@' || c == u':') && isWordStart(at(i + 1))) {
                ++i;
                while (i < s.size() && isWordChar(s[i])) {
                    ++i;
                }
                pushValue(Token::Kind::Param, start, s.mid(start + 1, i - start - 1));
            } else if (c == u'?') {
                ++i;
                pushValue(Token::Kind::Param, start, QString());
            } else if (isWordStart(c)) {
                while (i < s.size() && isWordChar(s[i])) {
                    ++i;
                }
                push(Token::Kind::Word, start);
            } else {
                // A listed two-character operator is taken whole, otherwise a single character; at
                // the last character mid() returns one character, so no pair is formed.
                const QString two = s.mid(i, 2);
                i += twoCharOps.contains(two) ? 2 : 1;
                push(Token::Kind::Punct, start);
            }
        }
    }
};

} // namespace

QList<Token> tokenize(const QString& sql) {
    Scanner sc{sql, 0, {}};
    sc.run();
    return sc.out;
}

QList<Token> significant(const QList<Token>& tokens) {
    QList<Token> out;
    out.reserve(tokens.size());
    for (const Token& t : tokens) {
        if (!t.isTrivia()) {
            out.append(t);
        }
    }
    return out;
}

// Doubling each quote mirrors the decoding in string(): it's becomes 'it''s'.
QString quoteLiteral(const QString& text) {
    QString out = text;
    out.replace(u'\'', QStringLiteral("''"));
    return u'\'' + out + u'\'';
}

} // namespace tarvo::tsql
