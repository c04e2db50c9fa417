/*
 * qv_tree.h - the program object: one Qv program held as a program tree,
 * with the editing cursor, the state flags and the operations the IDE
 * drives.  While it exists it owns the engine's work pages: its
 * constructor initialises the engine, its destructor releases the pages,
 * so only one program object lives at a time.  cur_tree points at the one
 * created last; the tree primitives mark that object changed.
 *
 * GUI thread only (the debugger thread runs the compiled program while
 * the GUI leaves the tree alone).
 */
#ifndef QV_QV_TREE_H
#define QV_QV_TREE_H

#include <stdio.h>
#include "pt_tree.h"

class QvTree {
public:
    OperationBlock *root;     /* depth 0; 0 when the engine could not start */
    OperationBlock *curBlock; /* cursor: a block, a call, a position (each 0 or set) */
    OperationCall *curOp;
    CallParameter *curPar;
    OperationBlock *clipBlock; /* clipboard: a copied block or statement run */
    OperationCall *clipOp;     /* a copied (detached) call */
    CallParameter *clipPar;    /* a copied position */
    uint8_t compiled;          /* the code pages hold the current tree */
    uint8_t unbound;           /* the last compile met unbound positions */
    uint8_t modified;          /* changed since loaded or saved as code */
    FILE *out;                 /* source being written, else 0 */
    uint8_t checks;            /* edit checks on */
    int checksOff;             /* suspension depth of the edit checks */
    int selection;             /* statement selection: + downwards, - upwards, 0 none */
    uint8_t writeError;        /* a write of the source output failed */
    uint8_t reported;          /* the constructor's failure was printed through the output
                                  hook already (a source that did not load or compile) */

    /* fileName 0: an empty program; a ".qv" source (compiled and saved as
     * code first) or a ".qp" code file otherwise.  namesFile: the
     * operation names file, or 0. */
    QvTree(const char *fileName, const char *namesFile);
    virtual ~QvTree();

    /* The source writer, called through these slots so that a derived
     * class may change any piece of the text (qv_tree_write.cpp). */
    virtual void write_program();
    virtual void write_comment(CallParameter *p, int name);
    virtual void write_block(OperationBlock *b);
    virtual void write_operation(OperationCall *c);
    virtual void write_parameter(CallParameter *p);

    /* Compiles the tree into the code pages: true on success (compiled
     * set, cursor kept); else if_c_error holds the number and the cursor
     * stands where compiling stopped. */
    bool compile();
    /* Runs the compiled program with the IDE's loop (debugger thread):
     * true when it ended with an error or a stop. */
    bool run();
    bool save_code(const char *fileName);
    void save_source(const char *fileName);
    /* The writer's sink. */
    void put(const char *text);

    /* Clipboard and statement selection (qv_tree_clip.cpp). */
    void copy();
    bool paste();
    OperationCall *cursor_statement();
    OperationCall *select_down();
    OperationCall *select_up();
    void unselect();
    int selection_length();
    /* Empties the clipboard, freeing everything the copy made (copy, and
     * the destructor). */
    void clear_clipboard();

    void suspend_checks();
    void resume_checks();

    QvTree(const QvTree &) = delete;
    QvTree &operator=(const QvTree &) = delete;
};

/* The program object created last, or 0. */
extern QvTree *cur_tree;

#endif
