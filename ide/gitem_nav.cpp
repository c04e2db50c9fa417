/*
 * gitem_nav.cpp - Gitem's cursor navigation (the rest of Gitem is
 * gitem.cpp): left and right along the chain, up and down over the lines
 * and into and out of blocks.
 *
 * Navigation reads only node back-links, which the view renews at every
 * rebuild (center.cpp), and answers the item itself wherever a link is
 * missing (a folded block's content has no items) or there is nothing
 * further.
 */
#include "ide_metatypes.h"

#include "gitem.h"

#include "giblock.h"

#include "pt_rules.h"
#include "pt_tree.h"

namespace {

/* A block's frame with its edge set (0 when the block has no item). */
Gitem *frameAt(OperationBlock *b, int edge)
{
    Giblock *f = asBlock(Gitem::of(b->item));
    if (f)
        f->edge = edge;
    return f;
}

/* Down from a block frame (edge 2 enters, edge 4 leaves); 0: itself. */
Gitem *downFromFrame(Giblock *b)
{
    if (b->edge == 2) {
        if (!b->folded)
            return Gitem::of(b->block->first->item);
        b->edge = 4;
    }
    if (b->edge != 4)
        return nullptr;
    CallParameter *holder = b->block->owner;
    if (!holder) /* the root frame: nothing below */
        return nullptr;
    CallParameter *next = holder->next;
    if (!next->next) {
        if (next->item)
            return Gitem::of(next->item);
        OperationCall *s = pt_par_statement(holder);
        return s->next ? Gitem::of(s->next->item) : nullptr;
    }
    if (next->block)
        return frameAt(next->block, 2);
    if (next->call)
        return Gitem::of(next->call->item);
    return Gitem::of(next->item);
}

/* Up from a block frame (edge 4 enters from below, edge 2 leaves);
 * 0: itself.  The root frame has no holding position and answers itself. */
Gitem *upFromFrame(Giblock *b)
{
    if (b->edge == 4) {
        if (!b->folded)
            return Gitem::of(b->block->end.item);
        b->edge = 2;
    }
    if (b->edge != 2)
        return nullptr;
    CallParameter *holder = b->block->owner;
    if (!holder)
        return nullptr;
    CallParameter *before = pt_par_prev(holder);
    if (!before)
        return Gitem::of(holder->owner->item);
    if (before->block)
        return frameAt(before->block, 4);
    if (before->call)
        return Gitem::of(before->call->item);
    return Gitem::of(before->item);
}

/* The statement holding an item's call or position. */
OperationCall *statementOf(const Gitem *item)
{
    if (item->parameter)
        return pt_par_statement(item->parameter);
    return pt_op_statement(item->operation);
}

int centreX(Gitem *item)
{
    return int(item->scenePos().x() + item->width() / 2);
}

Gitem *downOf(Gitem *item)
{
    if (!item->isBound())
        return nullptr;
    if (isFrame(item)) {
        Giblock *b = asBlock(item);
        return b ? downFromFrame(b) : nullptr;
    }
    if (item->operation && pt_op_is_end(item->operation)) {
        OperationBlock *blk = item->operation->block;
        return blk->owner ? frameAt(blk, 4) : nullptr;
    }
    /* A block below, in this call or the calls around it. */
    OperationCall *call = item->operation ? item->operation : item->parameter->owner;
    CallParameter *start = item->operation ? call->first : item->parameter;
    for (;;) {
        CallParameter *q = pt_par_find_block(start);
        if (q)
            return frameAt(q->block, 2);
        start = call->owner;
        if (!start || !start->owner)
            break;
        call = start->owner;
    }
    /* The next line: the item of the next statement nearest below. */
    OperationCall *s = pt_par_statement(item->operation ? item->operation->first : item->parameter);
    OperationCall *next = s->next;
    if (!next)
        return nullptr;
    if (next->first == &next->endPar || next->first->block)
        return Gitem::of(next->item);
    int target = centreX(item);
    Gitem *c = Gitem::of(next->item);
    if (!c)
        return nullptr;
    while (c->right && !c->right->decoration) {
        qreal cx = c->scenePos().x();
        if (cx + c->width() > target) {
            if (target > cx)
                return c;
            /* Never a line-end marker: they are not cursor places. */
            return c->left && !c->left->decoration ? c->left : c;
        }
        c = c->right;
    }
    return c;
}

Gitem *upOf(Gitem *item)
{
    if (!item->isBound())
        return nullptr;
    if (isFrame(item)) {
        Giblock *b = asBlock(item);
        return b ? upFromFrame(b) : nullptr;
    }
    OperationCall *s = statementOf(item);
    if (!s->prev) {
        if (!s->block || !s->block->owner)
            return nullptr;
        return frameAt(s->block, 2);
    }
    /* A block before this position, here or in the calls around it. */
    CallParameter *cur = item->parameter;
    if (!cur)
        cur = item->operation->owner ? item->operation->owner : item->operation->first;
    while (cur) {
        for (CallParameter *q = pt_par_prev(cur); q; q = pt_par_prev(q))
            if (q->block)
                return frameAt(q->block, 4);
        cur = cur->owner->owner;
    }
    OperationCall *prev = s->prev;
    CallParameter *last = pt_par_prev(&prev->endPar);
    if (!prev->endPar.item && last && last->block)
        return frameAt(last->block, 4);
    /* The previous line: the last item at or left of this one's centre. */
    int target = centreX(item);
    Gitem *m = item->left;
    while (m && !m->decoration)
        m = m->left;
    Gitem *c = m ? m->left : nullptr;
    while (c && c->decoration)
        c = c->left;
    if (!c)
        return nullptr;
    while (c->left && !c->left->decoration) {
        if (target >= c->scenePos().x())
            return c;
        c = c->left;
    }
    return c;
}

} // namespace

Gitem *Gitem::leftItem()
{
    Gitem *last = this;
    for (Gitem *it = left; it; it = it->left) {
        if (!it->decoration)
            return it;
        last = it;
    }
    return last;
}

Gitem *Gitem::rightItem()
{
    Gitem *last = this;
    for (Gitem *it = right; it; it = it->right) {
        if (!it->decoration)
            return it;
        last = it;
    }
    return last;
}

Gitem *Gitem::upItem()
{
    Gitem *r = upOf(this);
    return r ? r : this;
}

Gitem *Gitem::downItem()
{
    Gitem *r = downOf(this);
    return r ? r : this;
}
