/*
 * tc_compile.h - the tree compiler: the program tree of the current
 * program object into the code and results pages, in the text compiler's
 * record format, with every record's origin word the OperationCall it came
 * from (a block's exit record: the block's end sentinel; conversions and
 * block entry records: 0).
 *
 * Errors leave by throwing the error number as an unsigned int, after
 * tc_fail has emptied both pages; only QvTree::compile catches it.  No
 * longjmp is involved, so C++ frames in between unwind normally.
 */
#ifndef QV_TC_COMPILE_H
#define QV_TC_COMPILE_H

#include "pt_tree.h"

void tc_compile_block(OperationBlock *b);
VARDESC *tc_compile_op(OperationCall *c);
VARDESC *tc_compile_par(CallParameter *p);

/* Emitters: a word (its address), an info word (count, flags, extra; its
 * address), a result slot of a type, a conversion record from src into dst
 * (the address of its source word). */
CODEWORD *tc_emit(uintptr_t word);
CODEWORD *tc_emit_info(unsigned count, unsigned flags, unsigned extra);
VARDESC *tc_new_result(TYPEDESC *type);
CODEWORD *tc_emit_conversion(VARDESC *src, VARDESC *dst);
[[noreturn]] void tc_fail(unsigned number);

#endif
