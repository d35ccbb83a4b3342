// Takes the single-instance lock in its own process, reports "held" or "busy" on stdout, and keeps the
// lock until its stdin closes (or it is killed). With a fourth argument it also answers later starts,
// taking those that ask for exactly that vault path.
#include "platform/posix/FlockSingleInstanceLock.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <chrono>
#include <cstdio>
#include <cstdlib>

#include <unistd.h>

int main(int argc, char** argv)
{
    if (argc != 4 && argc != 5) {
        std::fprintf(stderr, "usage: %s FOLDER NAME WAIT_MS [VAULT_TAKEN]\n", argv[0]);
        return 2;
    }
    QCoreApplication application(argc, argv);
    kvf::platform::FlockSingleInstanceLock lock{QString::fromLocal8Bit(argv[1])};
    const bool held = lock.Acquire(QString::fromLocal8Bit(argv[2]), std::chrono::milliseconds(std::atoi(argv[3])));
    if (held && argc == 5) {
        const QString taken = QString::fromLocal8Bit(argv[4]);
        lock.Serve([taken](const QString& vaultPath) { return vaultPath == taken; });
    }
    std::puts(held ? "held" : "busy");
    std::fflush(stdout);
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, &application, [] {
        char buffer[64];
        if (::read(STDIN_FILENO, buffer, sizeof buffer) <= 0) {
            QCoreApplication::quit();
        }
    });
    return application.exec();
}
