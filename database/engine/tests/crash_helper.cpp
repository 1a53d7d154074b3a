// Saves rows in a loop, one transaction each, and prints the number of every committed save.
// The crash-safety test kills it with SIGKILL at an arbitrary moment.
#include "connection.h"

#include <QCoreApplication>

#include <cstdio>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: crash_helper <data folder>\n");
        return 2;
    }
    using namespace tarvo::db;
    Connection c;
    c.open({QStringLiteral("(local)"), QStringLiteral("CRASH"), QStringLiteral("pw"),
            QString::fromLocal8Bit(argv[1])});
    for (int i = 1;; ++i) {
        Transaction t(c);
        c.execute(QStringLiteral("insert into saves (n, payload) values (?, ?)"),
                  {i, QString(200, QChar(u'x'))});
        c.execute(QStringLiteral("update counter set n = ?"), {i});
        t.commit();
        std::printf("%d\n", i);
        std::fflush(stdout);
    }
}
