#pragma once
// Printing from the screens: the archive sheet of the archive list and the register lists. The
// list screens call these from their 打印 and 报表设计 buttons:
//
//   // archive list, SbprintClick: tag 1 打印 (preview), tag 2 报表设计 (designer)
//   tarvo::report::printArchive(this, qobject_cast<QAbstractButton*>(sender())->property("tag").toInt(),
//   Qry1);
//   // register lists, Algorithms 5: action 1 打印, 2 报表设计
//   tarvo::report::printRegisterList(this, 1, QStringLiteral("carwh.frf"), Qry1);
//
// Templates are read from the program folder's rpt/. Both entry points do nothing when the list's
// data set is closed or empty. Errors are shown in message boxes here; nothing is thrown.

#include <QString>
#include <QVariant>

#include <memory>

class QWidget;
class Query;

namespace tarvo::widgets {
class DataSet;
}

namespace tarvo::report {

class Report;

enum PrintAction { ActionPreview = 1, ActionDesign = 2 };

// The name under which the list's rows (register lists) and the photo (archive sheet) reach a
// template.
inline constexpr char DataSourceName[] = "frDBDataSet1";

// SbprintClick of the archive list over its data set (the current row is printed). With the
// template rpt/car.frf missing, says which file is missing. The photo comes from
// "select img from tcarimg where carno='<carno>'".
void printArchive(QWidget* parent, int tag, const widgets::DataSet& archive);

// frReport1GetValue: the value of an archive-sheet variable from the current row of the archive
// list. Names are compared exactly; an unknown name leaves value as it is.
void archiveVariable(const widgets::DataSet& archive, const QString& name, QVariant& value);

// The statement of the photo data source for a plate (trimmed, quotes doubled).
QString photoStatement(const QString& carno);

// Print and design of a register list over its current rows, with the template of the list
// ("carwh.frf", "carpd.frf", "carsg.frf", "carbx.frf", "carns.frf"). A missing template prints
// nothing.
void printRegisterList(QWidget* parent, int action, const QString& templateName,
                       const widgets::DataSet& rows);

// The reports behind the two entry points, for printing without a window (tarvo-report).
// templatePath names the template file; a missing or damaged file throws tarvo::Error naming it.
// photo receives the photo statement's rows and must outlive the report.
std::unique_ptr<Report> archiveReport(const QString& templatePath, const widgets::DataSet& archive,
                                      Query& photo);
std::unique_ptr<Report> registerListReport(const QString& templatePath, const widgets::DataSet& rows);

} // namespace tarvo::report
