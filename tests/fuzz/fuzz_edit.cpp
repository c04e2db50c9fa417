/*
 * fuzz_edit - one input is a small Qv source text, then (after the
 * separator line) a script of the IDE's editing commands.  The source is
 * opened as a program object (a source that does not open is passed
 * over); the commands are applied one by one through the engine
 * primitives the IDE's commands use (fuzz_edit_script.h); then every
 * program an accepted command left is opened again from its source text.
 *
 * The script is read two bytes a command: the command (modulo the
 * number of commands) and its argument: the item the cursor goes to, the
 * entry of the list the command offers (modulo its length; bit 0x80 of a
 * variable's asks for an element), or the typed text, from the tables
 * below.  At most 40 commands are read.
 *
 * Besides the sanitizers, a fault aborts with a line on standard error: a
 * program an accepted command left that does not open from its source
 * without an error, or opens as another program.
 */
#include "fuzz_common.h"
#include "fuzz_edit_script.h"

#include <stdio.h>
#include <stdlib.h>

/* Texts typed as literals (numbers, a name-like text, a text no type
 * reads), as quoted texts (with escapes) and as new names. */
static const char *const literals[] = { "0", "-5", "12", "1.5", "1e3", "4294967296", "-2147483649",
                                        "0x1F", "abc", "" };
static const char *const quoted[] = { "abc", "12", "", "a\\;b", "\\n", "1.5", "-3", "TRUE", "\\\"" };
static const char *const names[] = { "a", "b", "n1", "x[", "i1", "s" };

#define COUNT(a) (sizeof(a) / sizeof((a)[0]))
#define MAX_COMMANDS 40u
#define MAX_SOURCE 2048u

struct Job {
    std::string source;
    std::vector<editscript::Command> script;
};

static std::vector<editscript::Command> decode(const std::string &bytes)
{
    using namespace editscript;
    std::vector<Command> out;
    for (size_t k = 0; k + 1 < bytes.size() && out.size() < MAX_COMMANDS; k += 2) {
        Kind kind = (Kind)((uint8_t)bytes[k] % KINDS);
        unsigned arg = (uint8_t)bytes[k + 1];
        std::string text;
        if (kind == LITERAL)
            text = literals[arg % COUNT(literals)];
        else if (kind == STRING)
            text = quoted[arg % COUNT(quoted)];
        else if (kind == DECLARE)
            text = names[arg % COUNT(names)];
        out.push_back({ kind, arg, text });
    }
    return out;
}

static void job(void *arg)
{
    Job *j = (Job *)arg;
    editscript::Outcome o = editscript::run(j->source, j->script);
    fz_output_take(0);
    if (!o.fault.empty() && o.fault.compare(0, 24, "the program does not ope") != 0) {
        fprintf(stderr, "fuzz_edit: %s\n", o.fault.c_str());
        abort();
    }
    fz_note(o.fault.empty() ? "edited" : "does not open", (int)o.accepted.size());
}

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    fz_init(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    std::vector<std::string> parts = fz_split(data, size, 2);
    if (parts.empty() || parts[0].size() > MAX_SOURCE)
        return 0;
    Job j;
    j.source = parts[0];
    if (parts.size() > 1)
        j.script = decode(parts[1]);
    fz_run(job, &j);
    return 0;
}
