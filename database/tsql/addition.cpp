// "+" decided by the operand types, as SQL Server does: SQLite's "+" only adds, so every binary
// "+" becomes ms_add(a, b), which concatenates two texts and adds anything else. The operands are
// found by precedence: "*", "/", "%" and "||" bind tighter, comparisons, logic and clause words
// end an expression.

#include "addition.h"

#include "tokenlist.h"

#include <QSet>

namespace tarvo::tsql {

namespace {

// Words that cannot be part of an operand: they end an additive expression.
bool isClauseWord(const Token& t) {
    static const QSet<QString> words = {
        "select", "from",    "where",   "and",       "or",      "not",       "as",     "on",       "join",
        "inner",  "left",    "right",   "full",      "outer",   "cross",     "when",   "then",     "else",
        "end",    "between", "in",      "like",      "is",      "escape",    "group",  "order",    "by",
        "having", "union",   "except",  "intersect", "all",     "distinct",  "values", "set",      "limit",
        "offset", "asc",     "desc",    "into",      "top",     "exists",    "insert", "update",   "delete",
        "with",   "using",   "natural", "glob",      "default", "returning", "over",   "partition"};
    return t.kind == Token::Kind::Word && words.contains(t.text.toLower());
}

bool isTighterOperator(const Token& t) {
    return t.isPunct(u"*") || t.isPunct(u"/") || t.isPunct(u"%") || t.isPunct(u"||") || t.isPunct(u"&") ||
           t.isPunct(u"|") || t.isPunct(u"^");
}

class AdditionPass {
public:
    explicit AdditionPass(const QList<Token>& t)
        : m_t(t)
        , m_edits(t) {}

    QList<Token> run() {
        level(0, int(m_t.size()));
        return m_edits.isEmpty() ? m_t : m_edits.apply();
    }

private:
    struct Op {
        int at;      // index of the operator
        bool plus;   // "+" (else "-")
        int termEnd; // last token of the term before the operator
    };

    // Reads the expressions of the tokens [b, e) of one nesting level.
    void level(int b, int e) {
        int chainStart = -1;
        int termEnd = -1;
        bool expectOperand = true;
        QList<Op> ops;
        auto flush = [&] {
            finish(chainStart, ops, termEnd);
            chainStart = -1;
            ops.clear();
            expectOperand = true;
        };
        for (int i = b < e && m_t[b].isTrivia() ? nextSignificant(m_t, b) : b; i < e;
             i = nextSignificant(m_t, i)) {
            const Token& tok = m_t[i];
            if (!expectOperand) {
                if (isTighterOperator(tok)) {
                    expectOperand = true;
                    continue;
                }
                if (tok.isWord(u"collate")) {
                    termEnd = i = std::min(nextSignificant(m_t, i), e - 1);
                    continue;
                }
                if (tok.isPunct(u"+") || tok.isPunct(u"-")) {
                    ops.append({i, tok.isPunct(u"+"), termEnd});
                    expectOperand = true;
                    continue;
                }
                flush(); // anything else starts something new: read it as an operand
            }
            if (tok.isPunct(u"+") || tok.isPunct(u"-") || tok.isPunct(u"~")) { // unary
                if (chainStart < 0) {
                    chainStart = i;
                }
                continue;
            }
            const int last = operand(i, e);
            if (last < 0) {
                flush();
                continue;
            }
            if (chainStart < 0) {
                chainStart = i;
            }
            termEnd = i = last;
            expectOperand = false;
        }
        finish(chainStart, ops, termEnd);
    }

    // The last token of the operand starting at i, or -1 when i cannot start one. Groups inside
    // are read as levels of their own.
    int operand(int i, int e) {
        const Token& tok = m_t[i];
        if (tok.isPunct(u"(") || tok.isWord(u"case")) {
            const int close = std::min(groupEnd(m_t, i), e - 1);
            level(i + 1, close);
            return close;
        }
        if (tok.isPunct(u"*")) {
            return i;
        }
        const bool name =
            (tok.kind == Token::Kind::Word && !isClauseWord(tok)) || tok.kind == Token::Kind::QuotedIdent;
        const int n = nextSignificant(m_t, i);
        if (name || tok.isWord(u"left") || tok.isWord(u"right")) {
            if (n < e && m_t[n].isPunct(u"(") && (name || tok.isWord(u"left") || tok.isWord(u"right"))) {
                const int close = std::min(groupEnd(m_t, n), e - 1);
                level(n + 1, close);
                return close;
            }
            if (!name) {
                return -1;
            }
            if (n + 1 < e && m_t[n].isPunct(u".")) {
                const int member = nextSignificant(m_t, n);
                return member < e ? member : i;
            }
            return i;
        }
        if (tok.kind == Token::Kind::String || tok.kind == Token::Kind::Number ||
            tok.kind == Token::Kind::Param) {
            return i;
        }
        return -1;
    }

    // Rewrites a + b - c + d as ms_add(ms_add(a, b) - c, d).
    void finish(int chainStart, const QList<Op>& ops, int lastTermEnd) {
        int pluses = 0;
        for (const Op& op : ops) {
            pluses += op.plus ? 1 : 0;
        }
        if (pluses == 0) {
            return;
        }
        for (int k = 0; k < pluses; ++k) {
            m_edits.insertBefore(chainStart, QStringLiteral("ms_add"), Token::Kind::Word);
            m_edits.insertBefore(chainStart, QStringLiteral("("));
        }
        for (int k = 0; k < ops.size(); ++k) {
            if (!ops[k].plus) {
                continue;
            }
            m_edits.replace(ops[k].at, makeToken(Token::Kind::Punct, QStringLiteral(",")));
            const int termEnd = k + 1 < ops.size() ? ops[k + 1].termEnd : lastTermEnd;
            m_edits.insertAfter(termEnd, QStringLiteral(")"));
        }
    }

    const QList<Token>& m_t;
    TokenEdits m_edits;
};

} // namespace

QList<Token> rewriteAddition(const QList<Token>& tokens) {
    return AdditionPass(tokens).run();
}

} // namespace tarvo::tsql
