// tarvo-db: command-line companion of Tarvo. See dbtool.h and `tarvo-db --help`.

#include "database/tool/dbtool.h"

#include <QCoreApplication>
#include <QTextStream>

#include <csignal>
#include <cstdio>

int main(int argc, char* argv[]) {
    // A write beyond the file size limit then fails with an error the user is told about.
    std::signal(SIGXFSZ, SIG_IGN);
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    QTextStream err(stderr);
    QTextStream in(stdin);
    QStringList arguments = QCoreApplication::arguments();
    arguments.removeFirst();
    const int code = tarvo::dbtool::run(arguments, QCoreApplication::applicationDirPath(),
                                        tarvo::dbtool::Streams{out, err, in});
    out.flush();
    err.flush();
    return code;
}
