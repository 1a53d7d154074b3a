/*
 * Supplies the archive sheet's data from an archive row. archiveVariable maps a report variable's
 * name to text from the row: two date columns formatted as dates, a fixed list of columns as their
 * text, anything else null. printArchiveSheet looks for the template below the program folder and
 * reads the vehicle's photo into the caller's query, keyed by the trimmed plate.
 */
#include "archive/printing.h"

#include "core/dm.h"
#include "platform/widgets/dataset.h"

#include <QDateTime>
#include <QFileInfo>

namespace archive {

QVariant archiveVariable(const tarvo::widgets::DataSet& row, const QString& name) {
    // Built once. contains compares case-sensitively, so "CARNO" is unknown.
    static const QStringList texts = {
        QStringLiteral("dano"),    QStringLiteral("carno"),  QStringLiteral("dwname"),
        QStringLiteral("address"), QStringLiteral("tele"),   QStringLiteral("yyno"),
        QStringLiteral("cxcp"),    QStringLiteral("lc"),     QStringLiteral("dw"),
        QStringLiteral("fullzl"),  QStringLiteral("nullzl"), QStringLiteral("wlcc"),
        QStringLiteral("qdfs"),    QStringLiteral("rylb"),   QStringLiteral("edgl"),
        QStringLiteral("dpno"),    QStringLiteral("fdjno"),  QStringLiteral("fdjxh"),
        QStringLiteral("ys"),      QStringLiteral("bglyh")};
    if (name == QLatin1String("dtcc") || name == QLatin1String("dtyx")) {
        const QVariant v = row.fieldByName(name);
        // A null date gives "" rather than the text of an invalid date. 2020-01-02 00:00 gives
        // "2020-01-02".
        return v.isNull() ? QString() : v.toDateTime().toString(QStringLiteral("yyyy-MM-dd"));
    }
    if (texts.contains(name))
        return row.fieldByName(name).toString();
    return {};
}

void printArchiveSheet(QWidget* parent, const tarvo::widgets::DataSet& row, Query& photo, int tag) {
    const QString templateFile = ProgramFile(QStringLiteral("rpt/car.frf"));
    // A missing template ends the call silently, before any query runs.
    if (!QFileInfo::exists(templateFile))
        return;
    // The plate is trimmed before quoting, so blanks around it in the row do not stop the match.
    DM->OpenQuery(QStringLiteral("select img from tcarimg where carno=") +
                      QuotedStr(row.fieldByName(QStringLiteral("carno")).toString().trimmed()),
                  photo);
    Q_UNUSED(parent);
    Q_UNUSED(tag);
    // The report engine's call goes here (platform/report).
}

} // namespace archive
