/*
 * qvtsti - the engine's console front end as a command: compiles, saves
 * and runs Qv programs.  Built on the runner's engine, so "-trace" prints
 * the trace of every operation.  Engine text goes to standard output
 * unchanged.  Exit status 0 when con_main succeeded, else 1.
 *
 * con_main runs on a thread of its own with a large stack: every nested
 * Qv block is a C call.
 */
#include <locale.h>
#include <pthread.h>
#include <stdio.h>
#include <string.h>

#include "con_main.h"
#include "env.h"
#include "ext_loader.h"
#include "run.h"

static void to_stdout(const char *text)
{
    fwrite(text, 1, strlen(text), stdout);
}

struct Args {
    int argc;
    char **argv;
    int result;
};

static void *run_front_end(void *p)
{
    Args *a = (Args *)p;
    a->result = con_main(a->argc, a->argv);
    return 0;
}

int main(int argc, char **argv)
{
    /* No application object: a console run needs none of its set-up but
     * the locale taken from the environment, as it sets it, and the
     * extension loader finds "qvext" beside the executable without it. */
    setlocale(LC_ALL, "");
    message_hook = to_stdout;
    Args args = { argc, argv, 0 };
    pthread_attr_t attr;
    pthread_t thread;
    pthread_attr_init(&attr);
    pthread_attr_setstacksize(&attr, RUN_STACK_BYTES);
    if (pthread_create(&thread, &attr, run_front_end, &args) == 0)
        pthread_join(thread, 0);
    else
        run_front_end(&args); /* no thread: the main stack will do */
    pthread_attr_destroy(&attr);
    fflush(stdout);
    env_release(1);
    ext_free_tables();
    return args.result == 1 ? 0 : 1;
}
