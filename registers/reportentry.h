#pragma once
// Where the register lists hand a template and their rows to the report engine.

#include <QString>

class QWidget;
namespace tarvo::widgets {
class DataSet;
}

namespace registers {

// Shows the report of templateFile over the rows (the list's frDBDataSet1): action 1 the print
// preview, 2 the report designer on the template. The caller has checked that the file exists
// and that there are rows.
void showRegisterReport(const QString& templateFile, tarvo::widgets::DataSet* rows, int action,
                        QWidget* parent);

} // namespace registers
