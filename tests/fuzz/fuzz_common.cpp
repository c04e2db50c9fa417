/*
 * fuzz_common.cpp - the scratch folders, the large-stack job thread and
 * its watchdog (see fuzz_common.h).
 *
 * The job thread is made once and reused: a 1 GiB stack per input would
 * cost more than most inputs.  The caller and the thread meet through one
 * mutex: the caller posts a job and waits on the "done" condition with a
 * deadline; each time the deadline passes it sets stop_request and waits
 * a little more.
 */
#include "fuzz_common.h"

#include "con_print.h"
#include "ext_loader.h"
#include "run.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <mutex>
#include <pthread.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

/* Sanitizer settings every run of a target gets, whoever starts it: an
 * allocation of more than 512 MiB, or any allocation once the process
 * holds 1.5 GiB, fails (malloc returns 0, which the engine must turn into
 * error 1) instead of ending the run as out of memory.  ASAN_OPTIONS and
 * UBSAN_OPTIONS from the environment still override these. */
extern "C" const char *__asan_default_options(void)
{
    return "allocator_may_return_null=1:max_allocation_size_mb=512:soft_rss_limit_mb=1536:"
           "detect_leaks=1";
}
extern "C" const char *__ubsan_default_options(void)
{
    return "print_stacktrace=1:halt_on_error=1";
}

/* Largest file a fuzzed program may write. */
#define FZ_FILE_CAP ((rlim_t)256 << 20)
/* Pause between repeated stop requests once the budget is spent. */
#define FZ_RESTOP_MS 5

static std::string fz_root;  /* the private folder: work/ and qvext/ */
static std::string fz_work;  /* the working directory of every job */
static int fz_home = -1;     /* the directory the target was started in */
static long fz_budget_ms = 30;

/* Never destroyed: at exit the job thread still waits on fz_posted, and
 * destroying a condition variable with a waiter blocks. */
static std::mutex &fz_mutex = *new std::mutex;
static std::condition_variable &fz_posted = *new std::condition_variable;
static std::condition_variable &fz_finished = *new std::condition_variable;
static void (*fz_job)(void *);
static void *fz_arg;
static bool fz_pending, fz_done;

/* The engine's output: the first FZ_OUT_KEEP bytes of it, and the count
 * of all. */
#define FZ_OUT_KEEP ((size_t)1 << 20)
static std::string fz_out;
static size_t fz_out_total;
static bool fz_echo;

static void capture(const char *text)
{
    size_t n = strlen(text);
    fz_out_total += n;
    if (fz_out.size() < FZ_OUT_KEEP)
        fz_out.append(text, std::min(n, FZ_OUT_KEEP - fz_out.size()));
    if (fz_echo)
        fputs(text, stderr);
}

static void *job_thread(void *)
{
    for (;;) {
        std::unique_lock<std::mutex> lock(fz_mutex);
        fz_posted.wait(lock, [] { return fz_pending; });
        void (*job)(void *) = fz_job;
        void *arg = fz_arg;
        lock.unlock();
        job(arg);
        lock.lock();
        fz_pending = false;
        fz_done = true;
        fz_finished.notify_one();
    }
    return 0;
}

static void empty_work(void)
{
    DIR *d = opendir(fz_work.c_str());
    if (!d)
        return;
    int fd = dirfd(d);
    while (struct dirent *e = readdir(d)) {
        if (strcmp(e->d_name, ".") == 0 || strcmp(e->d_name, "..") == 0)
            continue;
        unlinkat(fd, e->d_name, 0);
    }
    closedir(d);
}

static void remove_root(void)
{
    empty_work();
    rmdir(fz_work.c_str());
    rmdir((fz_root + "/qvext").c_str());
    rmdir(fz_root.c_str());
}

static void fail_init(const char *what)
{
    fprintf(stderr, "fuzz set-up: %s: %s\n", what, strerror(errno));
    exit(1);
}

/* Makes the crash-file prefix absolute: -artifact_prefix=<start
 * directory>/ when the command line has none, and a relative one made
 * relative to the start directory. */
static void fix_artifact_prefix(int *argc, char ***argv)
{
    static const char flag[] = "-artifact_prefix=";
    const size_t len = sizeof flag - 1;
    char cwd[4096];
    if (!getcwd(cwd, sizeof cwd))
        fail_init("getcwd");
    static std::string prefix;
    static std::vector<char *> args;
    args.assign(*argv, *argv + *argc);
    int at = -1;
    for (int i = 1; i < *argc; ++i)
        if (strncmp(args[i], flag, len) == 0)
            at = i;
    if (at < 0) {
        prefix = std::string(flag) + cwd + "/";
        args.push_back(&prefix[0]);
    } else if (args[at][len] != '/') {
        prefix = std::string(flag) + cwd + "/" + (args[at] + len);
        args[at] = &prefix[0];
    } else {
        return;
    }
    *argc = (int)args.size();
    args.push_back(0);
    *argv = args.data();
}

void fz_init(int *argc, char ***argv)
{
    fix_artifact_prefix(argc, argv);
    if (const char *b = getenv("QV_FUZZ_BUDGET_MS"))
        fz_budget_ms = atol(b) > 0 ? atol(b) : fz_budget_ms;

    const char *tmp = getenv("TMPDIR");
    std::string tmpl = std::string(tmp && *tmp ? tmp : "/tmp") + "/qvfuzz-XXXXXX";
    if (!mkdtemp(&tmpl[0]))
        fail_init("mkdtemp");
    fz_root = tmpl;
    fz_work = fz_root + "/work";
    if (mkdir(fz_work.c_str(), 0700) != 0 || mkdir((fz_root + "/qvext").c_str(), 0700) != 0)
        fail_init("mkdir");
    atexit(remove_root);
    ext_set_dir((fz_root + "/qvext").c_str()); /* empty: no extension library */
    fz_home = open(".", O_RDONLY | O_DIRECTORY);
    if (fz_home < 0)
        fail_init("open .");

    if (!freopen("/dev/null", "r", stdin))
        fail_init("/dev/null");
    struct rlimit cap = { FZ_FILE_CAP, FZ_FILE_CAP };
    setrlimit(RLIMIT_FSIZE, &cap);
    signal(SIGXFSZ, SIG_IGN); /* a write past the cap fails with EFBIG */
    fz_echo = getenv("QV_FUZZ_ECHO") != 0;
    message_hook = capture;

    pthread_attr_t attr;
    pthread_t thread;
    pthread_attr_init(&attr);
    pthread_attr_setstacksize(&attr, RUN_STACK_BYTES);
    pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_DETACHED);
    if (pthread_create(&thread, &attr, job_thread, 0) != 0)
        fail_init("pthread_create");
    pthread_attr_destroy(&attr);
}

void fz_note(const char *what, int number)
{
    if (fz_echo)
        fprintf(stderr, "\n[%s: %d]\n", what, number);
}

std::string fz_output_take(size_t *total)
{
    std::string out;
    out.swap(fz_out);
    if (total)
        *total = fz_out_total;
    fz_out_total = 0;
    return out;
}

void fz_run(void (*job)(void *), void *arg)
{
    if (chdir(fz_work.c_str()) != 0)
        abort();
    std::unique_lock<std::mutex> lock(fz_mutex);
    fz_job = job;
    fz_arg = arg;
    fz_done = false;
    fz_pending = true;
    fz_posted.notify_one();
    auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(fz_budget_ms);
    while (!fz_finished.wait_until(lock, until, [] { return fz_done; })) {
        stop_request = 1;
        until = std::chrono::steady_clock::now() + std::chrono::milliseconds(FZ_RESTOP_MS);
    }
    lock.unlock();
    stop_request = 0;
    if (fchdir(fz_home) != 0)
        abort();
    empty_work();
    fz_output_take(0);
}

void fz_empty_scratch(void) { empty_work(); }

void fz_write_file(const char *name, const std::string &bytes)
{
    FILE *f = fopen(name, "wb");
    if (!f)
        abort(); /* the scratch folder is ours: this cannot fail */
    if (!bytes.empty() && fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size())
        abort();
    fclose(f);
}

std::string fz_read_file(const char *name)
{
    std::string bytes;
    FILE *f = fopen(name, "rb");
    if (!f)
        return bytes;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, f)) > 0)
        bytes.append(buf, n);
    fclose(f);
    return bytes;
}

std::vector<std::string> fz_split(const uint8_t *data, size_t size, size_t maxParts)
{
    std::string all((const char *)data, size);
    std::vector<std::string> parts;
    const std::string sep = FZ_SEPARATOR;
    size_t from = 0;
    while (parts.size() + 1 < maxParts) {
        size_t at = all.find(sep, from);
        if (at == std::string::npos)
            break;
        parts.push_back(all.substr(from, at - from));
        from = at + sep.size();
    }
    parts.push_back(all.substr(from));
    return parts;
}

std::vector<char> fz_source(const std::string &text)
{
    std::vector<char> src(text.begin(), text.end());
    src.push_back('\x1A');
    return src;
}
