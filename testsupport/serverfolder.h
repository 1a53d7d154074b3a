#pragma once
// Helpers for tests that start a program folder's private database server (header only).

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tarvo::test {

// A loopback port nobody listens on right now (the system's choice for a socket bound to port 0).
inline int freeLoopbackPort() {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    int port = 0;
    if (fd >= 0 && ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size) == 0)
        port = ntohs(address.sin_port);
    if (fd >= 0)
        ::close(fd);
    return port;
}

// A temporary folder the server's system user may pass through when the tests run as root (the
// server then runs as "postgres"; a temporary folder is its creator's only).
class ServerReachableDir : public QTemporaryDir {
public:
    ServerReachableDir() { ::chmod(QFile::encodeName(path()).constData(), 0711); }
};

} // namespace tarvo::test
