#pragma once
// A folder for tests that start a program folder's private database server (header only).

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <sys/stat.h>

namespace tarvo::test {

// A temporary folder the server's system user may pass through when the tests run as root (the
// server then runs as "postgres"; a temporary folder is its creator's only).
class ServerReachableDir : public QTemporaryDir {
public:
    ServerReachableDir() { ::chmod(QFile::encodeName(path()).constData(), 0711); }
};

} // namespace tarvo::test
