// SQL functions of the T-SQL dialect on SQLite, and the text collation.
#include "collation.h"
#include "datetime.h"
#include "sqlite_engine.h"

#include <QRegularExpression>

#include <sqlite3.h>

#include <cmath>
#include <limits>

namespace tarvo::db {

namespace {

void resultText(sqlite3_context* ctx, const QString& s) {
    const QByteArray u = s.toUtf8();
    sqlite3_result_text(ctx, u.constData(), int(u.size()), SQLITE_TRANSIENT);
}

void resultError(sqlite3_context* ctx, const QString& s) {
    const QByteArray u = s.toUtf8();
    sqlite3_result_error(ctx, u.constData(), int(u.size()));
}

QString argText(sqlite3_value* v) {
    const auto* p = reinterpret_cast<const char*>(sqlite3_value_text(v));
    return QString::fromUtf8(p, sqlite3_value_bytes(v));
}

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
    const QString text = argText(v);
    auto dt = parseDateTime(text);
    if (!dt) {
        resultError(ctx,
                    QStringLiteral("Conversion failed when converting date and/or time from character string "
                                   "'%1'.")
                        .arg(text));
    }
    return dt;
}

void getdateFn(sqlite3_context* ctx, int, sqlite3_value**) {
    auto* now = static_cast<QByteArray*>(sqlite3_user_data(ctx));
    if (now->isEmpty()) {
        *now = LocalDateTime::from(clock::now()).text().toUtf8();
    }
    sqlite3_result_text(ctx, now->constData(), int(now->size()), SQLITE_TRANSIENT);
}

// Adds n units of part to a datetime, clamping to the month end as SQL Server does.
std::optional<LocalDateTime> addPart(const LocalDateTime& dt, const QString& part, qint64 n) {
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
    if (!r.date.isValid()) {
        return std::nullopt;
    }
    return r;
}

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
    const auto r = addPart(*dt, part, n);
    if (!r) {
        resultError(
            ctx, QStringLiteral("dateadd: '%1' is not a recognized datepart option or the result is out of "
                                "range")
                     .arg(part));
        return;
    }
    resultText(ctx, r->text());
}

void convertToInt(sqlite3_context* ctx, sqlite3_value* v, bool big) {
    qint64 n = 0;
    const int type = sqlite3_value_type(v);
    if (type == SQLITE_BLOB || !wholeNumber(v, &n)) {
        resultError(
            ctx, QStringLiteral("Conversion failed when converting the varchar value '%1' to data type %2.")
                     .arg(argText(v), big ? QStringLiteral("bigint") : QStringLiteral("int")));
        return;
    }
    if (type == SQLITE_FLOAT && std::fabs(sqlite3_value_double(v)) >= 9.2e18) {
        n = std::numeric_limits<qint64>::max();
    }
    if (!big && (n < std::numeric_limits<qint32>::min() || n > std::numeric_limits<qint32>::max())) {
        resultError(
            ctx,
            QStringLiteral("Arithmetic overflow error converting '%1' to data type int.").arg(argText(v)));
        return;
    }
    sqlite3_result_int64(ctx, n);
}

// char(n) / varchar(n) [style]: a datetime text with style 120/20, 121/21 or 23 is formatted in
// that style; any value is then cut to n characters.
void convertToText(sqlite3_context* ctx, int length, int argc, sqlite3_value** argv) {
    QString text;
    if (sqlite3_value_type(argv[1]) == SQLITE_FLOAT) {
        text = QString::number(sqlite3_value_double(argv[1]), 'g', 15);
    } else {
        text = argText(argv[1]);
    }
    if (argc == 3) {
        const int style = sqlite3_value_int(argv[2]);
        if (sqlite3_value_type(argv[2]) != SQLITE_INTEGER ||
            !QList<int>{20, 120, 21, 121, 23}.contains(style)) {
            resultError(ctx, QStringLiteral("convert(): style %1 is not supported").arg(argText(argv[2])));
            return;
        }
        if (sqlite3_value_type(argv[1]) == SQLITE_TEXT) {
            if (const auto dt = parseDateTime(text)) {
                text = dt->text();
                text.truncate(style == 23 ? 10 : (style == 20 || style == 120) ? 19 : 23);
            }
        }
    }
    text.truncate(length);
    resultText(ctx, text);
}

void msConvertFn(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    if (argc < 2 || argc > 3) {
        resultError(ctx, QStringLiteral("ms_convert(type, value[, style]) takes two or three arguments"));
        return;
    }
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
    while (n > 0 && t[n - 1] == u' ') {
        --n;
    }
    t.truncate(n);
    sqlite3_result_int64(ctx, t.toUcs4().size());
}

void msDatetimeFn(sqlite3_context* ctx, int, sqlite3_value** argv) {
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) {
        sqlite3_result_null(ctx);
        return;
    }
    const auto dt = dateTimeArg(ctx, argv[0]);
    if (!dt) {
        return;
    }
    resultText(ctx, dt->text());
}

int collate(void*, int la, const void* a, int lb, const void* b) {
    return compareText(QByteArrayView(static_cast<const char*>(a), la),
                       QByteArrayView(static_cast<const char*>(b), lb));
}

} // namespace

void registerFunctions(sqlite3* db, QByteArray* statementNow) {
    const int det = SQLITE_UTF8 | SQLITE_DETERMINISTIC;
    sqlite3_create_function_v2(db, "getdate", 0, SQLITE_UTF8, statementNow, getdateFn, nullptr, nullptr,
                               nullptr);
    sqlite3_create_function_v2(db, "dateadd", 3, det, nullptr, dateaddFn, nullptr, nullptr, nullptr);
    sqlite3_create_function_v2(db, "ms_convert", -1, det, nullptr, msConvertFn, nullptr, nullptr, nullptr);
    sqlite3_create_function_v2(db, "ms_len", 1, det, nullptr, msLenFn, nullptr, nullptr, nullptr);
    sqlite3_create_function_v2(db, "ms_datetime", 1, det, nullptr, msDatetimeFn, nullptr, nullptr, nullptr);
    sqlite3_create_collation_v2(db, kTextCollation, SQLITE_UTF8, nullptr, collate, nullptr);
}

} // namespace tarvo::db
