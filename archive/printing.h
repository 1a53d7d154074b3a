#pragma once
// The archive sheet: the template "rpt/car.frf" filled from the archive list's current row and
// the vehicle's photo. "打印" (tag 1) previews it for printing, "报表设计" (tag 2) opens the
// template in the report designer.

#include <QString>
#include <QVariant>

class QWidget;
class Query;

namespace tarvo::widgets {
class DataSet;
}

namespace archive {

// The value of a report variable for the row: the file number, the texts of the identity and
// technical columns, the dates "yyyy-MM-dd", the measurements as their text. Names are compared
// exactly; an unknown name gives a null QVariant, so the report's own value stands.
QVariant archiveVariable(const tarvo::widgets::DataSet& row, const QString& name);

// Prints (tag 1) or designs (tag 2) the sheet of the row. Does nothing when the template file is
// missing. The photo of the row's plate is read into photo, the sheet's photo data source.
void printArchiveSheet(QWidget* parent, const tarvo::widgets::DataSet& row, Query& photo, int tag);

} // namespace archive
