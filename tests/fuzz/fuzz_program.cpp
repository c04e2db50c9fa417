/*
 * fuzz_program - one input is a program as the IDE opens it: a Qv source
 * text, or (an input that starts with the code-file marker) the ".qp"
 * bytes followed, each after a separator line ("@@@"), by the ".vn" and
 * ".st" bytes; a side file that is not given does not exist.
 *
 * The program object opens it as a tree (a source is compiled and saved
 * as code first, as the IDE does).  A program that opens is compiled
 * from the tree, written as source and opened again.  Faults besides the
 * sanitizers' reports (each aborts with a line on standard error): an
 * opened tree that the tree compiler refuses, a written source that does
 * not open, and one that opens as another tree.
 */
#include "fuzz_common.h"

#include "cf_file.h"
#include "qv_errors.h"
#include "qv_tree.h"
#include "../engine/tree_dump.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

static const char code_marker[] = "ZaVODOZEDORIR";
static const char *const code_files[] = { "p.qp", "p.vn", "p.st" };
#define CODE_FILES (sizeof code_files / sizeof code_files[0])

static void fault(const char *what, const std::string &detail)
{
    fprintf(stderr, "fuzz_program: %s (error %d)\n%s\n", what, if_c_error, detail.c_str());
    abort();
}

static void job(void *p)
{
    const std::string &input = *(const std::string *)p;
    const char *name = "p.qv";
    if (input.compare(0, strlen(code_marker), code_marker) == 0) {
        std::vector<std::string> parts =
            fz_split((const uint8_t *)input.data(), input.size(), CODE_FILES);
        for (size_t i = 0; i < parts.size(); ++i)
            fz_write_file(code_files[i], parts[i]);
        name = "p.qp";
    } else {
        fz_write_file(name, input);
    }

    QvTree *tree = new QvTree(name, 0);
    fz_note("opened", if_c_error);
    if (if_c_error || !tree->root) {
        delete tree;
        return;
    }
    const std::string before = qvtest::dump_block(tree->root);
    if (!tree->compile())
        fault("an opened tree was not compiled", before);
    tree->save_source("w.qv");
    if (tree->writeError)
        fault("the tree's source was not written", before);
    delete tree;

    const std::string source = fz_read_file("w.qv");
    tree = new QvTree("w.qv", 0);
    if (if_c_error || !tree->root)
        fault("the written source did not open", before + "\n" + source);
    const std::string after = qvtest::dump_block(tree->root);
    if (after != before)
        fault("the written source opened as another tree", before + "\n" + after + "\n" + source);
    delete tree;
}

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    fz_init(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    std::string input((const char *)data, size);
    fz_run(job, &input);
    return 0;
}
