/*
 * qv_tree.cpp - the program object (see qv_tree.h): construction (an
 * empty program, or a program opened from a ".qv" source or a ".qp" code
 * file and rebuilt as a tree by the code walker), destruction, the
 * edit-check suspension the tree primitives use, compiling and running.
 *
 * Opening never fails silently: a source that cannot be read or compiled,
 * a code file that cannot be written or read, or code the walker refuses
 * leaves the error number in if_c_error (78 for a file that cannot be
 * opened or written) and an empty program whose pages are set up as for
 * fileName 0 (main block in the first constants slot), so that every
 * operation of the object works on it.
 */
#include "qv_tree.h"
#include "cf_file.h"
#include "ld_load.h"
#include "cw_walk.h"
#include "env.h"
#include "ext_loader.h"
#include "qv_errors.h"
#include "tc_compile.h"
#include "ty_builtin.h"
#include "run.h"
#include "tb_hooks.h"
#include "vd_values.h"
#include <new>
#include <stdlib.h>
#include <string.h>

QvTree *cur_tree = 0;

/* ---- what the tree primitives ask of the current program object -------------- */

void pt_changed(void)
{
    if (cur_tree) {
        cur_tree->modified = 1;
        cur_tree->compiled = 0;
    }
}

int pt_checks_on(void) { return cur_tree ? cur_tree->checks : 1; }

void pt_checks_suspend(void)
{
    if (cur_tree)
        cur_tree->suspend_checks();
}

void pt_checks_resume(void)
{
    if (cur_tree)
        cur_tree->resume_checks();
}

void QvTree::suspend_checks()
{
    ++checksOff;
    checks = 0;
}

void QvTree::resume_checks()
{
    if (checksOff > 0 && --checksOff == 0)
        checks = 1;
}

/* ---- construction ------------------------------------------------------------- */

/* The pages as an empty program leaves them: reset to the constructor's
 * sizes, the main block in the first constants slot, nothing compiled. */
static void empty_program(void)
{
    env_reset_pages(ENV_VAR_SLOTS, ENV_CONST_SLOTS, ENV_RESULT_SLOTS, ENV_DATA_WORDS,
                    ENV_CODE_BYTES);
    main_block_init();
}

/* A source file is compiled and saved as code beside it (its ".qv" becomes
 * ".qp" in name, which is the object's own copy); the progress and any
 * error are printed through con_print.  0, or the number that ended it:
 * 78 when the source cannot be read or the code file cannot be written. */
static int compile_source(char *name, char *qv, uint8_t *reported)
{
    int saved = save_names;
    save_names = 1;
    ld_file_count = 0;
    char *text = 0;
    int err = 0;
    if_c_error = 0;
    /* A source that does not load, or does not compile, is reported by
     * the loading library (the compile error with its line and caret); a
     * code file that cannot be written may not be. */
    if (!ld_load_source(name, &text, 0)) {
        err = if_c_error ? if_c_error : E_FILEOPEN;
        *reported = 1;
    } else if ((err = ld_compile(name, &text, 0)) != 0) {
        *reported = 1;
    } else if (!ld_save_code(name, text)) {
        err = if_c_error ? if_c_error : E_FILEWRITE;
        if (err == E_FILEWRITE)
            err = E_FILEOPEN; /* the code file could not be written */
    }
    free(text); /* the code file loaded below carries no source */
    save_names = saved;
    if (!err)
        qv[2] = 'p';
    return err;
}

/* Loads a code file; 0, or the number that refused it (78 when it cannot
 * be opened).  Unfinished programs are saved as code, so unbound
 * positions are accepted. */
static int load_code(const char *name)
{
    int saved = cf_accept_unbound;
    cf_accept_unbound = 1;
    if_c_error = 0;
    int ok = cf_read(name, 0);
    cf_accept_unbound = saved;
    if (ok)
        return 0;
    return if_c_error ? if_c_error : E_FILEOPEN;
}

/* A fresh program: clipboard and output empty, a new empty root
 * with the cursor on its end, no selection, edit checks off, not
 * compiled; the object becomes the current one. */
static void start_tree(QvTree *t)
{
    t->clipBlock = 0;
    t->clipOp = 0;
    t->clipPar = 0;
    t->out = 0;
    t->root = pt_block_new(0);
    t->curBlock = t->root;
    t->curOp = t->root ? &t->root->end : 0;
    t->curPar = t->root ? &t->root->end.endPar : 0;
    t->selection = 0;
    t->checks = 0;
    t->checksOff = 0;
    t->compiled = 0;
    cur_tree = t;
}

/* The walker refused the code: the partial tree and the loaded values go,
 * and the program is empty. */
static void drop_tree(QvTree *t)
{
    t->checks = 0;
    pt_block_destroy(t->root);
    pt_block_free(t->root);
    t->root = 0;
    env_clear_page(var_page);
    env_clear_page(res_page);
    env_clear_page(const_page);
    empty_program();
    start_tree(t);
}

QvTree::QvTree(const char *fileName, const char *namesFile)
    : root(0), curBlock(0), curOp(0), curPar(0), clipBlock(0), clipOp(0), clipPar(0),
      compiled(0), unbound(0), modified(0), out(0), checks(0), checksOff(0), selection(0),
      writeError(0), reported(0)
{
    if (!env_init_default()) {
        /* No engine: an empty tree; compile, save and run report the
         * error instead of touching pages that do not exist. */
        env_free_tables();
        ext_free_tables();
        start_tree(this);
        checks = 1;
        if_c_error = E_NOMEM;
        return;
    }
    env_free_op_texts();
    vd_names_known = 0;

    /* Every failure leaves a number and the empty program, so that the
     * user's file is never taken for an empty program of that name.  The
     * caller's name is never changed: the name checks cut and rename a
     * copy. */
    int err = 0, loaded = 0;
    if (fileName) {
        char *name = strdup(fileName);
        char *qv = name ? ld_check_name(name, 0) : 0;
        if (!name)
            err = E_NOMEM;
        else if (qv)
            err = compile_source(name, qv, &reported);
        if (namesFile)
            cf_read_names(namesFile);
        if (!err)
            err = load_code(name);
        loaded = !err;
        free(name);
    } else if (namesFile) {
        cf_read_names(namesFile);
    }
    if (!loaded)
        empty_program();

    flt_set_style(0, 0);
    tb_install();
    start_tree(this);
    if (root && loaded && !cw_walk_code()) {
        err = if_c_error; /* 65: code no compiler writes; 83: no memory */
        drop_tree(this);
    }
    if (!root)
        err = E_TREEMEM;
    checks = 1;
    vd_names_known = 1;
    unbound = 0;
    modified = 0;
    if_c_error = err;
}

QvTree::~QvTree()
{
    checks = 0;
    clear_clipboard();
    if (root) {
        pt_block_destroy(root);
        pt_block_free(root);
        root = 0;
    }
    if (cur_tree == this)
        cur_tree = 0;
    env_release(0);
}

/* ---- compiling -------------------------------------------------------------------- */

/* Compile-time state left in the tree: converted copies (fixed), element
 * links (resultLink), results of nested calls (a value lying in the
 * results page) and the calls' records.  After a failed compile the blocks'
 * code addresses point into the emptied code page too: the root's
 * constant goes back to "not compiled" and every other block constant to
 * the empty block. */
static void clear_block_state(OperationBlock *b, int failed);

static void clear_call_state(OperationCall *c, int failed)
{
    c->code = 0;
    for (CallParameter *p = c->first; p && p->next; p = p->next) {
        p->fixed = 0;
        p->resultLink = 0;
        if (p->value && pt_in_page(res_page, p->value))
            p->value = 0;
        if (p->call)
            clear_call_state(p->call, failed);
        if (p->block) {
            VARDESC *k = p->value;
            if (failed && k && (k->flags & VF_BLOCK) && k->type && k->type->reset)
                k->type->reset(0, &k, 1);
            clear_block_state(p->block, failed);
        }
    }
}

static void clear_block_state(OperationBlock *b, int failed)
{
    for (OperationCall *s = b->first; s && s != &b->end; s = s->next)
        clear_call_state(s, failed);
}

/* Temporaries a run left live (a run that ended in an error deletes only
 * those of the innermost scope) are deleted before the page is reset, so
 * that their values are not lost with their slots. */
static void delete_live_results(void)
{
    for (VARDESC *v = AR_BEGIN(res_page, VARDESC); v < (VARDESC *)env_high(res_page); ++v)
        if (!(v->flags & VF_EMPTY))
            vd_delete(v);
}

bool QvTree::compile()
{
    if_c_error = 0;
    if (!root || !env_initialised()) {
        if_c_error = E_NOMEM;
        return false;
    }
    delete_live_results();
    clear_block_state(root, 0);
    res_page->mark = res_page->top = res_page->begin;
    code_page->mark = code_page->begin;
    unbound = 0;
    OperationBlock *b = curBlock;
    OperationCall *c = curOp;
    CallParameter *p = curPar;
    unsigned failure = 0;
    try {
        tc_compile_block(root);
    } catch (unsigned number) {
        failure = number ? number : (unsigned)E_NOMEM;
    } catch (const std::bad_alloc &) {
        /* The compiler's own bookkeeping ran out of memory: the pages are
         * emptied as after any other failure. */
        env_grow(code_page, code_page->mark);
        code_page->mark = code_page->begin;
        res_page->mark = res_page->top = res_page->begin;
        failure = E_TREEMEM;
    }
    if (failure) {
        if_c_error = (int)failure;
        compiled = 0;
        clear_block_state(root, 1);
        VARDESC *main_block = AR_BEGIN(const_page, VARDESC);
        main_block->value.w = 0;
        main_block->flags |= VF_RESULT;
        return false;
    }
    env_grow(code_page, code_page->mark); /* the words written stay known */
    compiled = 1;
    curBlock = b;
    curOp = c;
    curPar = p;
    return true;
}

/* ---- running ------------------------------------------------------------------------ */

bool QvTree::run()
{
    if (!env_initialised()) {
        if_c_error = E_NOMEM;
        return false;
    }
    if (!compiled || unbound)
        return false;
    int number = run_program(1);
    if (!number)
        return false;
    if_c_error = number;
    return true;
}
