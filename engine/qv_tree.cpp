/*
 * qv_tree.cpp - the program object (see qv_tree.h): construction of an
 * empty program, the edit-check suspension the tree primitives use, and
 * compiling the tree.
 */
#include "qv_tree.h"
#include "env.h"
#include "ext_loader.h"
#include "qv_errors.h"
#include "tc_compile.h"
#include "ty_builtin.h"
#include "vd_values.h"
#include <new>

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

QvTree::QvTree(const char *fileName, const char *namesFile)
    : root(0), curBlock(0), curOp(0), curPar(0), clipBlock(0), clipOp(0), clipPar(0),
      compiled(0), unbound(0), modified(0), out(0), checks(0), checksOff(0), selection(0),
      writeError(0)
{
    (void)namesFile;
    if (!env_init_default()) {
        /* No engine: the object has no tree and must not be used. */
        env_free_tables();
        ext_free_tables();
        return;
    }
    env_free_op_texts();
    vd_names_known = 0;
    main_block_init();
    /* Programs are not read from files yet: a file name gives an empty
     * program and says it could not be opened. */
    if (fileName)
        if_c_error = E_FILEOPEN;
    flt_set_style(0, 0);
    root = pt_block_new(0);
    if (root) {
        curBlock = root;
        curOp = &root->end;
        curPar = &root->end.endPar;
    }
    cur_tree = this;
    checks = 1;
    vd_names_known = 1;
}

QvTree::~QvTree()
{
    checks = 0;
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
        if (p->value && (char *)p->value >= res_page->begin && (char *)p->value < res_page->limit)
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
    if (!root) {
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
