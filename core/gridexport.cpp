#include "gridexport.h"

#include "platform/widgets/datagrid.h"
#include "platform/widgets/displayformat.h"

#include <cmath>

namespace tarvo {

namespace {

constexpr int MsecsPerDay = 86400000;
const QString DefaultDateFormat = QStringLiteral("yyyy-MM-dd");

// Appends literal text to an Excel format code: the characters in `plain` as they are, runs of
// anything else in double quotes (a double quote itself escaped with a backslash).
void appendLiteral(QString& code, QStringView text, QStringView plain) {
    bool quoted = false;
    for (QChar c : text) {
        const bool asIs = plain.contains(c) || c == u'"';
        if (asIs && quoted) {
            code += u'"';
            quoted = false;
        } else if (!asIs && !quoted) {
            code += u'"';
            quoted = true;
        }
        code += c == u'"' ? QStringLiteral("\\\"") : QString(c);
    }
    if (quoted)
        code += u'"';
}

// Walks a Qt date format: onToken(letter, run length) for each pattern letter run, onText(text)
// for literal text (quoted text with '' as a quote, and characters that are not pattern letters).
template <typename Token, typename Text>
void walkDateFormat(const QString& format, Token onToken, Text onText) {
    static const QString letters = QStringLiteral("yMdhHmszAat");
    for (qsizetype i = 0; i < format.size();) {
        const QChar c = format[i];
        if (c == u'\'') {
            const qsizetype start = i + 1;
            QString text;
            for (i = start; i < format.size(); ++i) {
                if (format[i] != u'\'') {
                    text += format[i];
                } else if (i + 1 < format.size() && format[i + 1] == u'\'') {
                    text += u'\'';
                    ++i;
                } else {
                    break;
                }
            }
            text = i == start && i < format.size() ? QStringLiteral("'") : text; // '' alone: a quote
            onText(text);
            ++i;
            continue;
        }
        if (!letters.contains(c)) {
            onText(QString(c));
            ++i;
            continue;
        }
        if ((c == u'A' || c == u'a') && i + 1 < format.size() && format[i + 1].toLower() == u'p') {
            onToken(c, 2); // AP / ap
            i += 2;
            continue;
        }
        qsizetype run = 1;
        while (i + run < format.size() && format[i + run] == c)
            ++run;
        onToken(c, int(run));
        i += run;
    }
}

int shownUnit(const QString& gridFormat) {
    int unit = MsecsPerDay;
    walkDateFormat(
        gridFormat,
        [&unit](QChar letter, int) {
            switch (letter.unicode()) {
            case 'h':
            case 'H':
                unit = std::min(unit, 3600000);
                break;
            case 'm':
                unit = std::min(unit, 60000);
                break;
            case 's':
                unit = std::min(unit, 1000);
                break;
            case 'z':
                unit = 1;
                break;
            default:
                break;
            }
        },
        [](const QString&) {});
    return unit;
}

// The wall-clock date and time the grid shows, cut to unit. Held as UTC so that no time-zone
// lookup runs per cell: the cell needs the date and the time of day only.
QDateTime cutTo(const QDateTime& value, int unit) {
    const int msecs = value.time().msecsSinceStartOfDay();
    return QDateTime(value.date(), QTime::fromMSecsSinceStartOfDay(msecs - msecs % unit), Qt::UTC);
}

bool isNumber(const QVariant& value) {
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::Float:
    case QMetaType::Double:
        return true;
    default:
        return false;
    }
}

// Decimals the grid shows of a value under a format with minFrac to maxFrac decimals (Excel
// would show "1." for 1 under "0.##", so each value gets its own count). Counted on the value
// scaled to maxFrac decimals; a value close to a rounding tie is counted on the grid's own text.
int decimalsShown(double value, int minFrac, int maxFrac) {
    if (minFrac >= maxFrac)
        return maxFrac;
    const double scaled = std::fabs(value) * std::pow(10.0, maxFrac);
    const double fraction = scaled - std::floor(scaled);
    int decimals = maxFrac;
    if (scaled < 1e15 && std::fabs(fraction - 0.5) > 1e-6) {
        for (auto digits = qint64(std::llround(scaled)); decimals > minFrac && digits % 10 == 0; digits /= 10)
            --decimals;
        return decimals;
    }
    const QString shown = widgets::formatNumber(value, QStringLiteral("0.") + QString(maxFrac, u'#'));
    const qsizetype point = shown.indexOf(u'.');
    return std::max(minFrac, point < 0 ? 0 : int(shown.size() - point - 1));
}

// The Excel number format code of a grid date format: "yyyy-MM-dd" -> "yyyy-mm-dd",
// "yyyy年M月d日 hh:mm" -> "yyyy\"年\"m\"月\"d\"日\" hh:mm".
QString excelDateFormat(const QString& gridFormat) {
    static const QString plain = QStringLiteral("-/:. ()");
    QString code;
    walkDateFormat(
        gridFormat,
        [&code](QChar letter, int run) {
            switch (letter.unicode()) {
            case 'y':
                code += run >= 4 ? QStringLiteral("yyyy") : QStringLiteral("yy");
                break;
            case 'M':
                code += QString(std::min(run, 4), u'm');
                break;
            case 'd':
                code += QString(std::min(run, 4), u'd');
                break;
            case 'h':
            case 'H':
                code += QString(std::min(run, 2), u'h');
                break;
            case 'm':
                code += QString(std::min(run, 2), u'm');
                break;
            case 's':
                code += QString(std::min(run, 2), u's');
                break;
            case 'z':
                code += QStringLiteral("000");
                break;
            case 'A':
                code += QStringLiteral("AM/PM");
                break;
            case 'a':
                code += QStringLiteral("am/pm");
                break;
            default: // time zone, stray letters: not shown in the file
                break;
            }
        },
        [&code](const QString& text) { appendLiteral(code, text, plain); });
    return code;
}

// The Excel number format code of a grid number format with a fixed number of decimals:
// ("0.00", 2) -> "0.00", ("#,##0.##", 1) -> "#,##0.0", ("共0辆", 0) -> "\"共\"0\"辆\"".
QString excelNumberCode(const widgets::NumberPattern& p, int decimals) {
    static const QString plain = QStringLiteral("-() ");
    QString digits;
    if (p.thousands) {
        // The shown integer digits as zeros, '#' up to four places, a comma every three.
        const int places = std::max(p.minInt, 4);
        digits = QString(places - p.minInt, u'#') + QString(p.minInt, u'0');
        for (int i = places - 3; i > 0; i -= 3)
            digits.insert(i, u',');
    } else {
        digits = p.minInt == 0 ? QStringLiteral("#") : QString(p.minInt, u'0');
    }
    if (decimals > 0)
        digits += u'.' + QString(decimals, u'0');
    QString code;
    appendLiteral(code, p.prefix, plain);
    code += digits;
    appendLiteral(code, p.suffix, plain);
    return code;
}

} // namespace

GridRowSource::GridRowSource(const widgets::DataGrid& grid)
    : m_grid(grid) {
    for (int column : grid.shownColumns()) {
        const widgets::GridColumn c = grid.viewColumn(column);
        const QString dateFormat = c.format.isEmpty() ? DefaultDateFormat : c.format;
        const widgets::NumberPattern number = widgets::parseNumberFormat(c.format);
        QStringList numberFormats;
        for (int decimals = number.minFrac; !c.format.isEmpty() && decimals <= number.maxFrac; ++decimals)
            numberFormats.append(excelNumberCode(number, decimals));
        m_columns.append({column, c.tickBox, excelDateFormat(dateFormat), shownUnit(dateFormat),
                          number.minFrac, number.maxFrac, numberFormats});
    }
}

QStringList GridRowSource::header() const {
    QStringList captions;
    for (const Column& c : m_columns)
        captions.append(m_grid.viewColumn(c.gridColumn).caption);
    return captions;
}

int GridRowSource::rowCount() const {
    return m_grid.viewRowCount();
}

xls::Cell GridRowSource::cell(int row, int column) const {
    const Column& c = m_columns.at(column);
    const QVariant value = m_grid.viewValue(row, c.gridColumn);
    if (c.tickBox)
        return xls::Cell::text(m_grid.viewText(row, c.gridColumn));
    if (value.isNull())
        return {};
    if (value.typeId() == QMetaType::QDateTime || value.typeId() == QMetaType::QDate) {
        const QDateTime shown =
            cutTo(value.typeId() == QMetaType::QDate ? value.toDate().startOfDay() : value.toDateTime(),
                  c.dateUnit);
        if (!shown.isValid() || !xls::hasDateSerial(shown.date()))
            return xls::Cell::text(m_grid.viewText(row, c.gridColumn));
        return xls::Cell::date(shown).withFormat(c.dateFormat);
    }
    if (isNumber(value)) {
        const double number = value.toDouble();
        if (!std::isfinite(number))
            return xls::Cell::text(m_grid.viewText(row, c.gridColumn));
        if (c.numberFormats.isEmpty())
            return xls::Cell::number(number);
        const int decimals = decimalsShown(number, c.minDecimals, c.maxDecimals);
        return xls::Cell::number(number).withFormat(c.numberFormats.at(decimals - c.minDecimals));
    }
    return xls::Cell::text(m_grid.viewText(row, c.gridColumn));
}

} // namespace tarvo
