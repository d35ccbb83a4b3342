// Takes the single-instance lock in its own process, reports "held" or "busy" on stdout, and keeps the
// lock until its stdin closes (or it is killed).
#include "platform/posix/FlockSingleInstanceLock.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv)
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s FOLDER NAME WAIT_MS\n", argv[0]);
        return 2;
    }
    kvf::platform::FlockSingleInstanceLock lock{QString::fromLocal8Bit(argv[1])};
    const bool held = lock.Acquire(QString::fromLocal8Bit(argv[2]), std::chrono::milliseconds(std::atoi(argv[3])));
    std::puts(held ? "held" : "busy");
    std::fflush(stdout);
    while (std::getchar() != EOF) {
    }
    return 0;
}
