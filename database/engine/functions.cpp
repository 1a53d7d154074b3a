// SQL functions of the T-SQL dialect on SQLite, and the text collation.
#include "collation.h"
#include "datetime.h"
#include "like.h"
#include "numbers.h"
#include "sqlite_engine.h"

#include <QRegularExpression>

#include <sqlite3.h>

#include <cmath>
#include <limits>

namespace tarvo::db {

namespace {

// SQLITE_TRANSIENT makes SQLite copy the bytes, which is needed because the QByteArray is
// destroyed when this function returns.
void resultText(sqlite3_context* ctx, const QString& s) {
    const QByteArray u = s.toUtf8();
    sqlite3_result_text(ctx, u.constData(), int(u.size()), SQLITE_TRANSIENT);
}

// Setting an error makes the running statement fail with this message.
void resultError(sqlite3_context* ctx, const QString& s) {
    const QByteArray u = s.toUtf8();
    sqlite3_result_error(ctx, u.constData(), int(u.size()));
}

// Calls sqlite3_value_text before sqlite3_value_bytes so that the byte count matches the UTF-8
// text; a number argument comes back as its decimal text.
QString argText(sqlite3_value* v) {
    const auto* p = reinterpret_cast<const char*>(sqlite3_value_text(v));
    return QString::fromUtf8(p, sqlite3_value_bytes(v));
}

// Callers use this to return NULL before any conversion when any argument is NULL.
bool anyNull(int argc, sqlite3_value** argv) {
    for (int i = 0; i < argc; ++i) {
        if (sqlite3_value_type(argv[i]) == SQLITE_NULL) {
            return true;
        }
    }
    return false;
}

// The datetime a (non-null) argument holds. When its text is no datetime, sets SQL Server's
// conversion error as the function's result and returns nothing.
std::optional<LocalDateTime> dateTimeArg(sqlite3_context* ctx, sqlite3_value* v) {
    // Parses the UTF-8 bytes directly; a QString is built only for the error message.
    const auto* p = reinterpret_cast<const char*>(sqlite3_value_text(v));
    auto dt = parseDateTime(p, sqlite3_value_bytes(v));
    if (!dt) {
        resultError(ctx, dateTimeConversionError(argText(v)));
    }
    return dt;
}

// The 23 characters live in a stack buffer, so SQLITE_TRANSIENT has SQLite copy them before the
// buffer goes away.
void resultDateTime(sqlite3_context* ctx, const LocalDateTime& dt) {
    char text[kDateTimeLength];
    dt.write(text);
    sqlite3_result_text(ctx, text, kDateTimeLength, SQLITE_TRANSIENT);
}

// Reads the clock once and caches the text in the QByteArray given at registration, so every
// getdate() call sees the same value while that cache stays filled. It is registered without
// SQLITE_DETERMINISTIC, so SQLite does not treat its result as constant.
void getdateFn(sqlite3_context* ctx, int, sqlite3_value**) {
    auto* now = static_cast<QByteArray*>(sqlite3_user_data(ctx));
    if (now->isEmpty()) {
        *now = LocalDateTime::from(clock::now()).text().toUtf8();
    }
    sqlite3_result_text(ctx, now->constData(), int(now->size()), SQLITE_TRANSIENT);
}

// Adds n units of part to a datetime, clamping to the month end as SQL Server does; nothing for
// an unknown part. The result may lie outside the datetime range.
std::optional<LocalDateTime> addPart(const LocalDateTime& dt, const QString& part, qint64 n) {
    // Maps T-SQL datepart names and abbreviations to one letter. dayofyear and weekday add days
    // just like day, and the single letter "y" means dayofyear, not year.
    static const QHash<QString, char> parts = {
        {"year", 'y'},    {"yy", 'y'}, {"yyyy", 'y'},   {"quarter", 'q'},   {"qq", 'q'}, {"q", 'q'},
        {"month", 'm'},   {"mm", 'm'}, {"m", 'm'},      {"dayofyear", 'd'}, {"dy", 'd'}, {"y", 'd'},
        {"day", 'd'},     {"dd", 'd'}, {"d", 'd'},      {"week", 'w'},      {"wk", 'w'}, {"ww", 'w'},
        {"weekday", 'd'}, {"dw", 'd'}, {"w", 'd'},      {"hour", 'h'},      {"hh", 'h'}, {"minute", 'n'},
        {"mi", 'n'},      {"n", 'n'},  {"second", 's'}, {"ss", 's'},        {"s", 's'},  {"millisecond", 'l'},
        {"ms", 'l'}};
    const auto it = parts.constFind(part.trimmed().toLower());
    if (it == parts.constEnd()) {
        return std::nullopt;
    }
    // Date parts change only the date and keep the time of day. QDate::addMonths clamps the day,
    // so 2024-01-31 plus one month gives 2024-02-29.
    LocalDateTime r = dt;
    qint64 ms = 0;
    switch (*it) {
    case 'y':
        r.date = dt.date.addYears(int(n));
        break;
    case 'q':
        r.date = dt.date.addMonths(int(n * 3));
        break;
    case 'm':
        r.date = dt.date.addMonths(int(n));
        break;
    case 'd':
        r.date = dt.date.addDays(n);
        break;
    case 'w':
        r.date = dt.date.addDays(n * 7);
        break;
    case 'h':
        ms = n * 3600000;
        break;
    case 'n':
        ms = n * 60000;
        break;
    case 's':
        ms = n * 1000;
        break;
    case 'l':
        ms = n;
        break;
    }
    // Time parts are added as milliseconds to the time of day, with the overflow carried into
    // days: 23:30 plus 90 minutes gives 90000000 ms, which is one day and 01:00. Division
    // truncates toward zero, so a negative remainder borrows a day: -1 ms gives days -1 and
    // 23:59:59.999.
    if (ms != 0) {
        const qint64 total = qint64(dt.time.msecsSinceStartOfDay()) + ms;
        qint64 days = total / 86400000;
        qint64 rest = total % 86400000;
        if (rest < 0) {
            rest += 86400000;
            --days;
        }
        r.date = dt.date.addDays(days);
        r.time = QTime::fromMSecsSinceStartOfDay(int(rest));
    }
    return r;
}

// Accepts an integer, a float truncated toward zero (2.9 gives 2, -2.9 gives -2), or text that
// holds only an optional sign and digits, with surrounding whitespace allowed. "1.5" and "" are
// refused, as is text that toLongLong cannot hold.
bool wholeNumber(sqlite3_value* v, qint64* out) {
    switch (sqlite3_value_type(v)) {
    case SQLITE_INTEGER:
        *out = sqlite3_value_int64(v);
        return true;
    case SQLITE_FLOAT:
        *out = qint64(std::trunc(sqlite3_value_double(v)));
        return true;
    case SQLITE_TEXT: {
        static const QRegularExpression re(QStringLiteral(R"(^\s*[+-]?\d+\s*$)"));
        const QString t = argText(v);
        if (!re.match(t).hasMatch()) {
            return false;
        }
        bool ok = false;
        *out = t.trimmed().toLongLong(&ok);
        return ok;
    }
    default:
        return false;
    }
}

void dateaddFn(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    // A NULL in any argument, even the part name, gives NULL. After that the checks run in this
    // order, so a bad number is reported before a bad date and a bad date before an unknown part.
    if (anyNull(argc, argv)) {
        sqlite3_result_null(ctx);
        return;
    }
    const QString part = argText(argv[0]);
    qint64 n = 0;
    if (!wholeNumber(argv[1], &n)) {
        resultError(ctx,
                    QStringLiteral("dateadd: the number '%1' is not a whole number").arg(argText(argv[1])));
        return;
    }
    const auto dt = dateTimeArg(ctx, argv[2]);
    if (!dt) {
        return;
    }
    // The number must lie within kIntMin..kIntMax, as dateadd's int argument does.
    if (n < kIntMin || n > kIntMax) {
        resultError(ctx, QStringLiteral("Arithmetic overflow error converting expression to data type int."));
        return;
    }
    const auto r = addPart(*dt, part, n);
    if (!r) {
        resultError(ctx, QStringLiteral("'%1' is not a recognized dateadd option.").arg(part));
        return;
    }
    // A result outside 1753..9999, e.g. one year added to 9999-06-01, fails instead of being
    // stored.
    if (!r->inRange()) {
        resultError(ctx, QStringLiteral("Adding a value to a 'datetime' column caused an overflow."));
        return;
    }
    resultDateTime(ctx, *r);
}

// The int (or bigint) a value converts to; false with the error set as the result.
bool toInt(sqlite3_context* ctx, sqlite3_value* v, bool big, qint64* out) {
    // Integers and floats pass through the numbers.h helpers for int. For bigint, an integer is
    // taken unchanged and a float is truncated toward zero.
    IntResult r;
    switch (sqlite3_value_type(v)) {
    case SQLITE_INTEGER:
        r = big ? IntResult(sqlite3_value_int64(v)) : intFromInteger(sqlite3_value_int64(v));
        break;
    case SQLITE_FLOAT:
        r = big ? IntResult(qint64(std::trunc(sqlite3_value_double(v))))
                : intFromReal(sqlite3_value_double(v));
        break;
    default:
        // Text is first tried as int. For bigint, a failure is retried as a plain 64-bit integer,
        // so text too large for int can still pass; other text keeps the int helper's message.
        r = intFromText(argText(v));
        if (big && std::holds_alternative<QString>(r)) {
            bool ok = false;
            const qint64 n = argText(v).trimmed().toLongLong(&ok);
            r = ok ? IntResult(n) : r;
        }
        break;
    }
    // The helpers' messages name type int, so for bigint that wording is replaced to match.
    if (const QString* error = std::get_if<QString>(&r)) {
        resultError(ctx,
                    big ? QString(*error).replace(QStringLiteral("type int"), QStringLiteral("type bigint"))
                        : *error);
        return false;
    }
    *out = std::get<qint64>(r);
    return true;
}

void convertToInt(sqlite3_context* ctx, sqlite3_value* v, bool big) {
    qint64 n = 0;
    // On failure toInt has already set the error result, so nothing is set here.
    if (toInt(ctx, v, big, &n)) {
        sqlite3_result_int64(ctx, n);
    }
}

// char(n) / varchar(n) [style]: a datetime text with style 120/20, 121/21 or 23 is formatted in
// that style; any value is then cut to n characters.
void convertToText(sqlite3_context* ctx, int length, int argc, sqlite3_value** argv) {
    QString text;
    // A float is formatted with 15 significant digits, so 0.1 gives "0.1" rather than its full
    // binary expansion.
    if (sqlite3_value_type(argv[1]) == SQLITE_FLOAT) {
        text = QString::number(sqlite3_value_double(argv[1]), 'g', 15);
    } else {
        text = argText(argv[1]);
    }
    if (argc == 3) {
        // The style must be an integer value among 20, 120, 21, 121 and 23. With a valid style,
        // text that is not a datetime is kept as it is.
        const int style = sqlite3_value_int(argv[2]);
        if (sqlite3_value_type(argv[2]) != SQLITE_INTEGER ||
            !QList<int>{20, 120, 21, 121, 23}.contains(style)) {
            resultError(ctx, QStringLiteral("convert(): style %1 is not supported").arg(argText(argv[2])));
            return;
        }
        if (sqlite3_value_type(argv[1]) == SQLITE_TEXT) {
            if (const auto dt = parseDateTime(text)) {
                text = dt->text();
                // Style 23 keeps the date (10 characters), 20/120 drop the milliseconds (19), and
                // 21/121 keep all 23: "2024-03-15" with style 120 gives "2024-03-15 00:00:00".
                text.truncate(style == 23 ? 10 : (style == 20 || style == 120) ? 19 : 23);
            }
        }
    }
    // The length limit applies to every value, so convert(char(4), 'abcdef') gives "abcd".
    text.truncate(length);
    resultText(ctx, text);
}

void msConvertFn(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    if (argc < 2 || argc > 3) {
        resultError(ctx, QStringLiteral("ms_convert(type, value[, style]) takes two or three arguments"));
        return;
    }
    // The type arrives as text such as "int" or "varchar(10)" and is lowercased. A NULL value
    // gives NULL before the type is even checked.
    const QString type = argText(argv[0]).toLower();
    if (sqlite3_value_type(argv[1]) == SQLITE_NULL) {
        sqlite3_result_null(ctx);
        return;
    }
    if (type == QStringLiteral("int") || type == QStringLiteral("bigint")) {
        if (argc == 3) {
            resultError(ctx, QStringLiteral("convert() to %1 takes no style").arg(type));
            return;
        }
        convertToInt(ctx, argv[1], type == QStringLiteral("bigint"));
        return;
    }
    // Matches char, varchar, nchar and nvarchar with a numeric length; the captured length becomes
    // the cut-off, and "varchar(max)" does not match.
    static const QRegularExpression textType(QStringLiteral(R"(^n?(var)?char\((\d+)\)$)"));
    const QRegularExpressionMatch m = textType.match(type);
    if (!m.hasMatch()) {
        resultError(ctx, QStringLiteral("convert() to %1 is not supported").arg(type));
        return;
    }
    convertToText(ctx, m.captured(2).toInt(), argc, argv);
}

void msLenFn(sqlite3_context* ctx, int, sqlite3_value** argv) {
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) {
        sqlite3_result_null(ctx);
        return;
    }
    QString t = argText(argv[0]);
    qsizetype n = t.size();
    // Only trailing ' ' is dropped, not tabs, and the rest is counted in code points, so "ab  "
    // gives 2 and a surrogate pair counts as one character.
    while (n > 0 && t[n - 1] == u' ') {
        --n;
    }
    t.truncate(n);
    sqlite3_result_int64(ctx, t.toUcs4().size());
}

// The value a datetime column stores: the stored form of a datetime text; blank text is
// 1900-01-01 as in SQL Server; anything else fails with the conversion error.
void msDatetimeFn(sqlite3_context* ctx, int, sqlite3_value** argv) {
    const int type = sqlite3_value_type(argv[0]);
    if (type == SQLITE_NULL) {
        sqlite3_result_null(ctx);
        return;
    }
    if (type == SQLITE_TEXT && argText(argv[0]).trimmed().isEmpty()) {
        resultDateTime(ctx, {QDate(1900, 1, 1), QTime(0, 0)});
        return;
    }
    // Numbers are refused rather than read as day counts; only NULL, blank text or parseable text
    // gets through.
    if (type != SQLITE_TEXT) {
        resultError(ctx, QStringLiteral("Conversion of the value %1 to datetime is not supported; write the "
                                        "date as text 'yyyy-MM-dd'.")
                             .arg(argText(argv[0])));
        return;
    }
    if (const auto dt = dateTimeArg(ctx, argv[0])) {
        resultDateTime(ctx, *dt);
    }
}

// The value an int column stores.
void msIntFn(sqlite3_context* ctx, int, sqlite3_value** argv) {
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) {
        sqlite3_result_null(ctx);
        return;
    }
    convertToInt(ctx, argv[0], false);
}

// The value a decimal(18,2) column stores.
void msDecimalFn(sqlite3_context* ctx, int, sqlite3_value** argv) {
    DecimalResult r;
    // Each storage class goes to its numbers.h helper. A helper's message becomes the statement's
    // error; otherwise the value is returned as a double.
    switch (sqlite3_value_type(argv[0])) {
    case SQLITE_NULL:
        sqlite3_result_null(ctx);
        return;
    case SQLITE_INTEGER:
        r = decimalFromInteger(sqlite3_value_int64(argv[0]));
        break;
    case SQLITE_FLOAT:
        r = decimalFromReal(sqlite3_value_double(argv[0]));
        break;
    default:
        r = decimalFromText(argText(argv[0]));
        break;
    }
    if (const QString* error = std::get_if<QString>(&r)) {
        resultError(ctx, *error);
        return;
    }
    sqlite3_result_double(ctx, std::get<double>(r));
}

// a + b as SQL Server types it: two texts concatenate; otherwise the text is read as a number
// (a whole number next to an integer) and the numbers are added. int + int stays within int.
void msAddFn(sqlite3_context* ctx, int, sqlite3_value** argv) {
    const int ta = sqlite3_value_type(argv[0]);
    const int tb = sqlite3_value_type(argv[1]);
    if (ta == SQLITE_NULL || tb == SQLITE_NULL) {
        sqlite3_result_null(ctx);
        return;
    }
    // Blobs count as text, so text + blob also concatenates, byte for byte.
    const auto isText = [](int t) { return t == SQLITE_TEXT || t == SQLITE_BLOB; };
    if (isText(ta) && isText(tb)) {
        const QByteArray joined = QByteArray(reinterpret_cast<const char*>(sqlite3_value_text(argv[0])),
                                             sqlite3_value_bytes(argv[0])) +
                                  QByteArray(reinterpret_cast<const char*>(sqlite3_value_text(argv[1])),
                                             sqlite3_value_bytes(argv[1]));
        sqlite3_result_text(ctx, joined.constData(), int(joined.size()), SQLITE_TRANSIENT);
        return;
    }
    // Any float operand makes the sum a double. A text operand is then trimmed and read as a
    // double, and text that is not a number fails with the varchar-to-numeric message.
    if (ta == SQLITE_FLOAT || tb == SQLITE_FLOAT) {
        double sum = 0;
        for (sqlite3_value* v : {argv[0], argv[1]}) {
            bool ok = true;
            sum += sqlite3_value_type(v) == SQLITE_TEXT ? argText(v).trimmed().toDouble(&ok)
                                                        : sqlite3_value_double(v);
            if (!ok) {
                resultError(ctx, QStringLiteral("Error converting data type varchar to numeric."));
                return;
            }
        }
        sqlite3_result_double(ctx, sum);
        return;
    }
    // An integer operand outside int makes both operands bigint; otherwise text operands are
    // converted by toInt as int.
    const auto beyondInt = [](sqlite3_value* v) {
        return sqlite3_value_type(v) == SQLITE_INTEGER &&
               (sqlite3_value_int64(v) < kIntMin || sqlite3_value_int64(v) > kIntMax);
    };
    qint64 a = 0;
    qint64 b = 0;
    const bool big = beyondInt(argv[0]) || beyondInt(argv[1]); // a bigint operand
    if (!toInt(ctx, argv[0], big, &a) || !toInt(ctx, argv[1], big, &b)) {
        return;
    }
    qint64 sum = 0;
    // __builtin_add_overflow catches 64-bit overflow. Two int operands must also sum within
    // kIntMin..kIntMax, so they fail rather than widen to bigint.
    if (__builtin_add_overflow(a, b, &sum) || (!big && (sum < kIntMin || sum > kIntMax))) {
        resultError(ctx, QStringLiteral("Arithmetic overflow error converting expression to data type %1.")
                             .arg(big ? QStringLiteral("bigint") : QStringLiteral("int")));
        return;
    }
    sqlite3_result_int64(ctx, sum);
}

// SQLite passes unterminated byte ranges, so the views carry the lengths and compareText sees
// exactly the stored UTF-8.
int collate(void*, int la, const void* a, int lb, const void* b) {
    return compareText(QByteArrayView(static_cast<const char*>(a), la),
                       QByteArrayView(static_cast<const char*>(b), lb));
}

} // namespace

// SQLite keeps statementNow as getdate()'s user data, so it must stay alive while the connection
// can run getdate(). The other functions carry no user data and are deterministic. registerLike
// replaces like(), and the collation is registered under kTextCollation.
void registerFunctions(sqlite3* db, QByteArray* statementNow) {
    const int det = SQLITE_UTF8 | SQLITE_DETERMINISTIC;
    sqlite3_create_function_v2(db, "getdate", 0, SQLITE_UTF8, statementNow, getdateFn, nullptr, nullptr,
                               nullptr);
    sqlite3_create_function_v2(db, "dateadd", 3, det, nullptr, dateaddFn, nullptr, nullptr, nullptr);
    sqlite3_create_function_v2(db, "ms_convert", -1, det, nullptr, msConvertFn, nullptr, nullptr, nullptr);
    sqlite3_create_function_v2(db, "ms_len", 1, det, nullptr, msLenFn, nullptr, nullptr, nullptr);
    sqlite3_create_function_v2(db, "ms_datetime", 1, det, nullptr, msDatetimeFn, nullptr, nullptr, nullptr);
    sqlite3_create_function_v2(db, "ms_int", 1, det, nullptr, msIntFn, nullptr, nullptr, nullptr);
    sqlite3_create_function_v2(db, "ms_decimal", 1, det, nullptr, msDecimalFn, nullptr, nullptr, nullptr);
    sqlite3_create_function_v2(db, "ms_add", 2, det, nullptr, msAddFn, nullptr, nullptr, nullptr);
    registerLike(db);
    sqlite3_create_collation_v2(db, kTextCollation, SQLITE_UTF8, nullptr, collate, nullptr);
}

} // namespace tarvo::db
