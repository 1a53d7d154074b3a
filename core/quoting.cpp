// The quoting helpers of dm.h: the only place where typed text is put between quotes.
#include "dm.h"

static QString doubledQuotes(QString text) {
    return text.replace(QLatin1Char('\''), QLatin1String("''"));
}

QString QuotedStr(const QString& text) {
    return QLatin1Char('\'') + doubledQuotes(text) + QLatin1Char('\'');
}

QString QuotedLike(const QString& text) {
    return QLatin1String("'%") + doubledQuotes(text) + QLatin1String("%'");
}

QString QuotedDate(const QDate& date) {
    if (!date.isValid())
        return QStringLiteral("NULL");
    return QLatin1Char('\'') + date.toString(QStringLiteral("yyyy-MM-dd")) + QLatin1Char('\'');
}
