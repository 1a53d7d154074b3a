#pragma once
// Helpers of the rewrite passes, which work on a statement's token list (blanks and comments
// included) and produce a new list with tokens inserted or replaced.

#include "tokenizer.h"

#include <QList>
#include <QString>

namespace tarvo::tsql {

// Index of the next significant token after i (t.size() when none).
int nextSignificant(const QList<Token>& t, int i);
// Index of the previous significant token before i (-1 when none).
int prevSignificant(const QList<Token>& t, int i);
// Index of the token that closes the group opened at i: ")" for "(", "end" for "case"
// (t.size() when there is none).
int groupEnd(const QList<Token>& t, int i);

Token makeToken(Token::Kind kind, const QString& text);

// Insertions and replacements collected while reading a token list, applied at once.
class TokenEdits {
public:
    explicit TokenEdits(const QList<Token>& t);
    void insertBefore(int i, const QString& text, Token::Kind kind = Token::Kind::Punct);
    void insertAfter(int i, const QString& text, Token::Kind kind = Token::Kind::Punct);
    void replace(int i, const Token& token);
    // Wraps the tokens i..last in function(...).
    void wrap(int i, int last, const QString& function);
    bool isEmpty() const { return m_empty; }
    QList<Token> apply() const;

private:
    const QList<Token>& m_t;
    QList<QList<Token>> m_before;
    QList<QList<Token>> m_after;
    QList<Token> m_tokens;
    bool m_empty = true;
};

} // namespace tarvo::tsql
