// A program tree as one line of text, for tests that compare trees: a
// block is {statement; statement}, a call name(position, ...) with "/i"
// after the name of an infix call and "!" after it for a breakpoint,
// indexing [](array, index); a variable is name:type (name[]:type for an
// array), a constant type'text', an unbound position "...".
#ifndef QV_TREE_DUMP_H
#define QV_TREE_DUMP_H

#include <string>

#include "pt_tree.h"
#include "vd_values.h"

namespace qvtest {

std::string dump_block(const OperationBlock *b);

inline std::string dump_call(const OperationCall *c)
{
    std::string s = c->kind == PT_INDEX ? "[]" : c->desc ? c->desc->name : "?";
    if (c->infix && c->kind != PT_INDEX)
        s += "/i";
    if (c->breakpoint.load())
        s += "!";
    s += "(";
    for (CallParameter *p = c->first; p && p->next; p = p->next) {
        if (p != c->first)
            s += ", ";
        if (p->call) {
            s += dump_call(p->call);
        } else if (p->block) {
            s += dump_block(p->block);
        } else if (!p->value) {
            s += "...";
        } else if (!(p->value->flags & VF_CONST)) {
            VARDESC *v = p->value;
            s += std::string(vd_name(v)) + ((v->flags & VF_ARRAY) ? "[]" : "") + ":" +
                 (v->type ? v->type->name : "none");
        } else {
            const char *t = vd_to_text(p->value);
            s += std::string(p->value->type ? p->value->type->name : "none") + "'" + (t ? t : "") + "'";
        }
    }
    return s + ")";
}

inline std::string dump_block(const OperationBlock *b)
{
    std::string s = "{";
    for (OperationCall *c = b->first; c && c != &b->end; c = c->next) {
        if (c != b->first)
            s += "; ";
        s += dump_call(c);
    }
    return s + "}";
}

} // namespace qvtest

#endif
