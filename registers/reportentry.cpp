#include "registers/reportentry.h"

#include "platform/text/error.h"

namespace registers {

void showRegisterReport(const QString& templateFile, tarvo::widgets::DataSet*, int, QWidget*) {
    // Never opens a report: every call throws a tarvo::Error whose text names the template file.
    throw tarvo::Error(QStringLiteral("报表引擎不可用，无法打开 ") + templateFile);
}

} // namespace registers
