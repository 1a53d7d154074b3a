#pragma once
// Runs tarvo-db's commands in-process for the tool's tests, collecting what they print.

#include "database/tool/dbtool.h"

#include <QString>
#include <QStringList>
#include <QTextStream>

namespace tarvo::dbtool::toolrun {

struct Run {
    int code = 0;
    QString out;
    QString err;
};

// Runs the command line `arguments` with the program folder `folder`; `input` is standard input.
inline Run runTool(const QString& folder, const QStringList& arguments, const QString& input = {}) {
    Run r;
    QString in = input;
    QTextStream out(&r.out), err(&r.err), inStream(&in);
    r.code = run(arguments, folder, Streams{out, err, inStream});
    out.flush();
    err.flush();
    return r;
}

} // namespace tarvo::dbtool::toolrun
