/*
 * Moves the process into a network namespace of its own, switches loopback on there and keeps the
 * outcome for later readers. enterOwn runs unshareNetwork and, only if that succeeded,
 * bringLoopbackUp; both return an empty string for success, or else the failed step with its errno
 * text. The result lands in g_network, which current() hands out, so until enterOwn has run it
 * reports a shared network without a reason.
 */
#include "MachineNetwork.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <net/if.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace e2e {

namespace {

MachineNetwork g_network;

QString systemError(const char* what) {
    return QStringLiteral("%1: %2").arg(QString::fromLatin1(what),
                                        QString::fromLocal8Bit(std::strerror(errno)));
}

bool writeProcFile(const char* path, const QByteArray& text) {
    const int fd = ::open(path, O_WRONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool written = ::write(fd, text.constData(), text.size()) == text.size();
    ::close(fd);
    return written;
}

// As `unshare --net --map-root-user`: an ordinary user may make a network
// namespace only inside a user namespace of its own.
QString unshareNetwork() {
    if (::geteuid() == 0)
        return ::unshare(CLONE_NEWNET) == 0 ? QString() : systemError("unshare(CLONE_NEWNET)");
    // Both ids are read before unshare, because inside the new user namespace they show as the
    // overflow id until the maps are written.
    const QByteArray uid = QByteArray::number(::geteuid());
    const QByteArray gid = QByteArray::number(::getegid());
    if (::unshare(CLONE_NEWUSER | CLONE_NEWNET) != 0)
        return systemError("unshare(CLONE_NEWUSER | CLONE_NEWNET)");
    // The order matters: an ordinary user may write gid_map only after setgroups is denied. For
    // uid 1000 the map reads "0 1000 1", so root inside is that one user outside.
    if (!writeProcFile("/proc/self/setgroups", "deny") ||
        !writeProcFile("/proc/self/uid_map", "0 " + uid + " 1") ||
        !writeProcFile("/proc/self/gid_map", "0 " + gid + " 1"))
        return systemError("mapping the user into its namespace");
    return {};
}

QString bringLoopbackUp() {
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return systemError("socket");
    ifreq request{};
    std::strncpy(request.ifr_name, "lo", IFNAMSIZ - 1);
    QString failure;
    if (::ioctl(fd, SIOCGIFFLAGS, &request) != 0)
        failure = systemError("SIOCGIFFLAGS lo");
    else {
        request.ifr_flags = static_cast<short>(request.ifr_flags | IFF_UP | IFF_RUNNING);
        if (::ioctl(fd, SIOCSIFFLAGS, &request) != 0)
            failure = systemError("SIOCSIFFLAGS lo");
    }
    ::close(fd);
    return failure;
}

} // namespace

void MachineNetwork::enterOwn() {
    QString failure = unshareNetwork();
    if (failure.isEmpty())
        failure = bringLoopbackUp();
    g_network = {failure.isEmpty(), failure};
}

const MachineNetwork& MachineNetwork::current() {
    return g_network;
}

} // namespace e2e
