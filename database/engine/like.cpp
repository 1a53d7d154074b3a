/*
 * Replaces SQLite's like() with T-SQL style LIKE. '%' matches any run, '_' one character, and
 * '[...]' a set or range that '^' can negate, with an optional escape character. A pattern is
 * compiled into elements whose sets hold case-folded ranges. match() then walks the text against
 * them, backtracking to the last '%'. likeFn receives the pattern first and the text second. It
 * stores the compiled pattern as SQLite auxiliary data, so a constant pattern is compiled once per
 * statement.
 */
#include "like.h"

#include <QString>

#include <sqlite3.h>

#include <memory>
#include <vector>

namespace tarvo::db {

namespace {

// ASCII letters are lowered directly and other characters use Unicode case folding, so pattern and
// text compare without regard to case.
char32_t fold(char32_t c) {
    if (c < 0x80) {
        return (c >= 'A' && c <= 'Z') ? c + 32 : c;
    }
    return QChar::toCaseFolded(c);
}

// One element of a pattern: any run of characters, any one character, or one character of a
// set (a single literal character is a set of one).
struct Element {
    enum class Kind { AnyRun, AnyOne, Set } kind = Kind::Set;
    bool negated = false;
    std::vector<std::pair<char32_t, char32_t>> ranges; // folded, inclusive

    // AnyRun and AnyOne accept any character. A set tests the folded character against each range
    // and negated flips the outcome, so [^a-c] matches 'D' but not 'B'.
    bool matches(char32_t c) const {
        if (kind != Kind::Set) {
            return true;
        }
        const char32_t f = fold(c);
        bool in = false;
        for (const auto& [low, high] : ranges) {
            in = in || (f >= low && f <= high);
        }
        return in != negated;
    }
};

using Pattern = std::vector<Element>;

Element literal(char32_t c) {
    Element e;
    e.ranges.push_back({fold(c), fold(c)});
    return e;
}

Pattern compile(const std::u32string& p, char32_t escape, bool hasEscape) {
    Pattern out;
    for (size_t i = 0; i < p.size(); ++i) {
        const char32_t c = p[i];
        // An escape followed by a character makes that character literal, so with escape '!' the
        // pattern "5!%" matches only "5%". An escape as the last character is handled by the
        // branches below.
        if (hasEscape && c == escape && i + 1 < p.size()) {
            out.push_back(literal(p[++i]));
        } else if (c == U'%') {
            // Consecutive '%' collapse into one AnyRun, which matches the same texts as several.
            if (out.empty() || out.back().kind != Element::Kind::AnyRun) {
                out.push_back({Element::Kind::AnyRun, false, {}});
            }
        } else if (c == U'_') {
            out.push_back({Element::Kind::AnyOne, false, {}});
        } else if (c == U'[' && p.find(U']', i + 1) != std::u32string::npos && p.find(U']', i + 1) > i + 1) {
            const size_t close = p.find(U']', i + 1);
            Element e;
            size_t k = i + 1;
            if (k < close && p[k] == U'^') {
                e.negated = true;
                ++k;
            }
            for (; k < close; ++k) {
                // A range needs a character on each side of '-' before the ']', so in "[a-]" the
                // '-' is an ordinary member.
                if (k + 2 < close && p[k + 1] == U'-') {
                    e.ranges.push_back({fold(p[k]), fold(p[k + 2])});
                    k += 2;
                } else {
                    e.ranges.push_back({fold(p[k]), fold(p[k])});
                }
            }
            out.push_back(e);
            // The loop's ++i then moves past the ']'.
            i = close;
        } else {
            out.push_back(literal(c));
        }
    }
    return out;
}

// Wildcard matching with backtracking to the last run.
bool match(const Pattern& p, const std::u32string& s) {
    // runAt remembers the last '%' and runFrom the text position where the run's current attempt
    // ends. A mismatch gives the run one more character and resumes after it. For "%b" on "abb",
    // the run first absorbs nothing and 'a' fails. It then absorbs 'a', 'b' matches, the pattern
    // runs out at the last 'b', and the run extends again so the final 'b' matches.
    size_t pi = 0;
    size_t si = 0;
    size_t runAt = std::u32string::npos;
    size_t runFrom = 0;
    while (si < s.size()) {
        if (pi < p.size() && p[pi].kind == Element::Kind::AnyRun) {
            runAt = pi++;
            runFrom = si;
        } else if (pi < p.size() && p[pi].matches(s[si])) {
            ++pi;
            ++si;
        } else if (runAt != std::u32string::npos) {
            pi = runAt + 1;
            si = ++runFrom;
        } else {
            return false;
        }
    }
    // Once the text is used up, only trailing '%' may remain, so "ab%" matches "ab" but "ab_" does
    // not.
    while (pi < p.size() && p[pi].kind == Element::Kind::AnyRun) {
        ++pi;
    }
    return pi == p.size();
}

std::u32string text(sqlite3_value* v) {
    const auto* p = reinterpret_cast<const char*>(sqlite3_value_text(v));
    return QString::fromUtf8(p, sqlite3_value_bytes(v)).toStdU32String();
}

// like(pattern, text[, escape]): "text LIKE pattern".
void likeFn(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    for (int i = 0; i < argc; ++i) {
        if (sqlite3_value_type(argv[i]) == SQLITE_NULL) {
            sqlite3_result_null(ctx);
            return;
        }
    }
    // hasEscape is passed separately, so this zero value never acts as an escape when there is no
    // third argument.
    char32_t escape = 0;
    if (argc == 3) {
        const std::u32string e = text(argv[2]);
        if (e.size() != 1) {
            sqlite3_result_error(ctx, "The escape character of LIKE must be one character.", -1);
            return;
        }
        escape = e[0];
    }
    // A constant pattern is compiled once per statement.
    auto* pattern = static_cast<Pattern*>(sqlite3_get_auxdata(ctx, 0));
    // SQLite keeps the auxiliary data only while argument 0 stays the same constant; otherwise
    // this is null and the pattern is compiled again for the row.
    if (pattern) {
        sqlite3_result_int(ctx, match(*pattern, text(argv[1])) ? 1 : 0);
        return;
    }
    auto compiled = std::make_unique<Pattern>(compile(text(argv[0]), escape, argc == 3));
    sqlite3_result_int(ctx, match(*compiled, text(argv[1])) ? 1 : 0);
    // Ownership passes to SQLite, which runs the deleter when it drops the pattern.
    sqlite3_set_auxdata(ctx, 0, compiled.release(), [](void* p) { delete static_cast<Pattern*>(p); });
}

} // namespace

// Registered for two and three arguments, the forms SQLite calls for LIKE without and with ESCAPE.
void registerLike(sqlite3* db) {
    const int flags = SQLITE_UTF8 | SQLITE_DETERMINISTIC;
    sqlite3_create_function_v2(db, "like", 2, flags, nullptr, likeFn, nullptr, nullptr, nullptr);
    sqlite3_create_function_v2(db, "like", 3, flags, nullptr, likeFn, nullptr, nullptr, nullptr);
}

} // namespace tarvo::db
