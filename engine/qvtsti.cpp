/*
 * qvtsti - the engine's console front end as a command: compiles, saves
 * and runs Qv programs.  Built on the runner's engine, so "-trace" prints
 * the trace of every operation.  Engine text goes to standard output
 * unchanged.  Exit status 0 when con_main succeeded, else 1.
 */
#include <QCoreApplication>
#include <stdio.h>
#include <string.h>

#include "con_main.h"
#include "env.h"
#include "ext_loader.h"

static void to_stdout(const char *text)
{
    fwrite(text, 1, strlen(text), stdout);
}

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv); /* locates "qvext" beside the program */
    message_hook = to_stdout;
    int ok = con_main(argc, argv);
    fflush(stdout);
    env_release(1);
    ext_free_tables();
    return ok == 1 ? 0 : 1;
}
