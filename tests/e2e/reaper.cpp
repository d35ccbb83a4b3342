// Runs a program as a child subreaper, so that the processes it starts detached (which a double fork
// hands to the nearest subreaper) are reaped here and their exit codes become visible to the tests.
//   kvf_reaper LOGFILE PROGRAM [ARGS...]
// LOGFILE gets "started PID" for PROGRAM, then "exit PID CODE" or "signal PID NUMBER" for every process
// reaped. The reaper ends once it has no children left.
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s LOGFILE PROGRAM [ARGS...]\n", argv[0]);
        return 2;
    }
    std::FILE* log = std::fopen(argv[1], "a");
    if (!log || prctl(PR_SET_CHILD_SUBREAPER, 1) != 0) {
        std::perror("kvf_reaper");
        return 1;
    }
    const pid_t child = fork();
    if (child < 0) {
        std::perror("fork");
        return 1;
    }
    if (child == 0) {
        std::fclose(log);
        execvp(argv[2], argv + 2);
        std::perror("exec");
        _exit(127);
    }
    std::fprintf(log, "started %d\n", static_cast<int>(child));
    std::fflush(log);
    for (;;) {
        int status = 0;
        const pid_t pid = waitpid(-1, &status, 0);
        if (pid < 0) {
            if (errno == EINTR) {
                continue;
            }
            break; // no children left
        }
        if (WIFEXITED(status)) {
            std::fprintf(log, "exit %d %d\n", static_cast<int>(pid), WEXITSTATUS(status));
        } else if (WIFSIGNALED(status)) {
            std::fprintf(log, "signal %d %d\n", static_cast<int>(pid), WTERMSIG(status));
        }
        std::fflush(log);
    }
    std::fclose(log);
    return 0;
}
