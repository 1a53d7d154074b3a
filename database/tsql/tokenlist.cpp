/*
 * Index helpers and an edit buffer for passes that rewrite token lists. The navigation helpers
 * skip trivia, and groupEnd matches parentheses and case/end together. TokenEdits records
 * insertions and replacements against the original indices, and apply() builds the new list in one
 * pass, so indices stay valid while edits are collected.
 */
#include "tokenlist.h"

namespace tarvo::tsql {

int nextSignificant(const QList<Token>& t, int i) {
    ++i;
    while (i < t.size() && t[i].isTrivia()) {
        ++i;
    }
    return i;
}

int prevSignificant(const QList<Token>& t, int i) {
    --i;
    while (i >= 0 && t[i].isTrivia()) {
        --i;
    }
    return i;
}

// Example on "( case x end )" starting at "(": parens 1, cases 1, then end gives cases 0, and ")"
// brings both counts to zero, so its index is returned. A closer without an opener drives a count
// negative and stops the search, giving t.size().
int groupEnd(const QList<Token>& t, int i) {
    int parens = 0;
    int cases = 0;
    for (int k = i; k < t.size(); ++k) {
        if (t[k].isPunct(u"(")) {
            ++parens;
        } else if (t[k].isPunct(u")")) {
            --parens;
        } else if (t[k].isWord(u"case")) {
            ++cases;
        } else if (t[k].isWord(u"end")) {
            --cases;
        } else {
            continue;
        }
        if (parens == 0 && cases == 0) {
            return k;
        }
        if (parens < 0 || cases < 0) {
            break;
        }
    }
    return int(t.size());
}

Token makeToken(Token::Kind kind, const QString& text) {
    Token tok;
    tok.kind = kind;
    tok.text = text;
    tok.value = text;
    // pos -1 marks a token that does not come from the source text.
    tok.pos = -1;
    return tok;
}

// m_before has one slot more than the list, for insertions at index t.size(), after the last
// token. m_t is a reference, so the list passed in must outlive the object.
TokenEdits::TokenEdits(const QList<Token>& t)
    : m_t(t)
    , m_before(t.size() + 1)
    , m_after(t.size())
    , m_tokens(t) {}

void TokenEdits::insertBefore(int i, const QString& text, Token::Kind kind) {
    m_before[i].append(makeToken(kind, text));
    m_empty = false;
}

void TokenEdits::insertAfter(int i, const QString& text, Token::Kind kind) {
    // Prepending makes nested wraps close in order: wrap(2,4,"f") then wrap(2,4,"g") gives
    // f(g(...)).
    m_after[i].prepend(makeToken(kind, text));
    m_empty = false;
}

void TokenEdits::replace(int i, const Token& token) {
    m_tokens[i] = token;
    m_empty = false;
}

void TokenEdits::wrap(int i, int last, const QString& function) {
    insertBefore(i, function, Token::Kind::Word);
    insertBefore(i, QStringLiteral("("));
    insertAfter(last, QStringLiteral(")"));
}

QList<Token> TokenEdits::apply() const {
    QList<Token> out;
    out.reserve(m_t.size() + 16);
    for (int i = 0; i < m_t.size(); ++i) {
        out += m_before[i];
        out.append(m_tokens[i]);
        out += m_after[i];
    }
    out += m_before[m_t.size()];
    return out;
}

} // namespace tarvo::tsql
