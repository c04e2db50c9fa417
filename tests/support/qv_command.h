// Runs a shell command line for the end-to-end tests and collects what it
// printed (standard output and, when the command line redirects it there,
// standard error) and its exit status.
#ifndef QV_TEST_COMMAND_H
#define QV_TEST_COMMAND_H

#include <cstdio>
#include <string>
#include <sys/wait.h>

namespace qvtest {

struct CommandResult {
    int status; // exit status, -1 when the command did not exit normally
    std::string out;
};

inline CommandResult run_command(const std::string &commandLine)
{
    CommandResult r{ -1, "" };
    FILE *p = popen(commandLine.c_str(), "r");
    if (!p)
        return r;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0)
        r.out.append(buf, n);
    int st = pclose(p);
    r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    return r;
}

} // namespace qvtest

#endif
