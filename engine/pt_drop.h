/*
 * pt_drop.h - the drop (pt_drop.cpp): one walk of the program tree for all
 * the variables that destroying a block's statements, the selected ones or
 * one call undeclares; and the tree editor's rules it asks (pt_edit.cpp).
 * Private to the two files.
 *
 * pt_op_destroy, pt_block_destroy and pt_block_delete_selected begin a
 * drop before they destroy anything and end the one they began; at most
 * one drop is under way, so a destroy inside it begins none.
 */
#ifndef QV_PT_DROP_H
#define QV_PT_DROP_H

#include "pt_tree.h"

/* Begins a drop for the statements of b (the selected ones when
 * `selected` is set), or for the call c, unless one runs already or the
 * region declares nothing.  Whether it began: the caller ends it. */
int pt_drop_begin(OperationBlock *b, int selected, OperationCall *c);
/* Ends the drop: frees the indexing calls destroyed meanwhile and the
 * drop's records. */
void pt_drop_end(void);
/* Frees a nested call that went; an indexing waits for the end of a drop. */
void pt_drop_call_free(OperationCall *c);
/* Clears the elements of the undeclared variable v when an active drop
 * dropped it (in place of the undeclare's own walk); whether it did. */
int pt_drop_clear_elements(VARDESC *v);

/* Whether clearing p undeclares the variable bound to it (pt_edit.cpp). */
int pt_par_undeclares(CallParameter *p);
/* The first statement of the block at the top of p's tree (pt_edit.cpp). */
OperationCall *pt_par_tree_first(CallParameter *p);

#endif
