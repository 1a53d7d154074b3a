#include "platform/report/printing.h"

#include "core/dm.h"
#include "platform/report/designer.h"
#include "platform/report/preview.h"
#include "platform/report/report.h"
#include "platform/text/error.h"
#include "platform/ui/messagebox.h"
#include "platform/widgets/dataset.h"
#include "platform/widgets/displayformat.h"

#include <QFileInfo>

namespace tarvo::report {

namespace {

// Variables of the archive sheet: each is the list's column of the same name.
const QStringList& archiveVariables() {
    static const QStringList names = {"dano", "carno", "dwname", "address", "tele",   "yyno", "cxcp", "dtcc",
                                      "dtyx", "lc",    "dw",     "fullzl",  "nullzl", "wlcc", "qdfs", "rylb",
                                      "edgl", "dpno",  "fdjno",  "fdjxh",   "ys",     "bglyh"};
    return names;
}

// Loads the template, checks it against the data and runs the action. Errors are shown.
// Prepares the report and runs the action; errors (a damaged template, names nothing answers)
// are shown. The designer opens whatever the template names, so a wrong name can be mended there.
void run(QWidget* parent, int action, const std::function<std::unique_ptr<Report>()>& prepare) {
    try {
        const std::unique_ptr<Report> report = prepare();
        if (action == ActionPreview) {
            report->check();
            showPreview(parent, *report);
        } else if (action == ActionDesign) {
            showDesigner(parent, *report);
        }
    } catch (const Error& e) {
        ui::MessageBox::error(parent, e.message());
    }
}

} // namespace

QString photoStatement(const QString& carno) {
    return QStringLiteral("select img from tcarimg where carno=") + QuotedStr(carno.trimmed());
}

void archiveVariable(const widgets::DataSet& archive, const QString& name, QVariant& value) {
    if (!archiveVariables().contains(name) || archive.isEmpty())
        return;
    // Dates print as yyyy-MM-dd, numbers as their text, texts as stored.
    value = widgets::formatValue(archive.fieldByName(name));
}

std::unique_ptr<Report> archiveReport(const QString& templatePath, const widgets::DataSet& archive,
                                      Query& photo) {
    DM->OpenQuery(photoStatement(archive.fieldByName(QStringLiteral("carno")).toString()), photo);
    auto report = std::make_unique<Report>(Template::load(templatePath), templatePath);
    report->setDataSource(QLatin1String(DataSourceName), &photo);
    report->setVariableHandler(
        [&archive](const QString& name, QVariant& value) { archiveVariable(archive, name, value); });
    report->setVariableNames(archiveVariables());
    return report;
}

std::unique_ptr<Report> registerListReport(const QString& templatePath, const widgets::DataSet& rows) {
    auto report = std::make_unique<Report>(Template::load(templatePath), templatePath);
    report->setDataSource(QLatin1String(DataSourceName), &rows);
    return report;
}

void printArchive(QWidget* parent, int tag, const widgets::DataSet& archive) {
    if (archive.isEmpty())
        return;
    const QString path = ProgramFile(QStringLiteral("rpt/car.frf"));
    if (!QFileInfo::exists(path)) {
        ui::MessageBox::information(parent, QStringLiteral("对不起，报表模板文件不存在：%1").arg(path));
        return;
    }
    Query photo;
    run(parent, tag, [&] { return archiveReport(path, archive, photo); });
}

void printRegisterList(QWidget* parent, int action, const QString& templateName,
                       const widgets::DataSet& rows) {
    if (rows.isEmpty())
        return;
    const QString path = ProgramFile(QStringLiteral("rpt/") + templateName);
    if (!QFileInfo::exists(path))
        return;
    run(parent, action, [&] { return registerListReport(path, rows); });
}

} // namespace tarvo::report
