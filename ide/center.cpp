/*
 * center.cpp - Center, the program view: the layout that turns the
 * program tree into items, the stop arrow, the selection band and the
 * zoom.
 *
 * Layout.  Every rebuild throws all items away and lays the tree out
 * again.  The layout cursor (x, y) runs in the coordinates of the block
 * frame being filled (layoutBlock); items of a call are children of the
 * call's frame item (layoutOp), items of a statement's head children of
 * the block.  Each placed item that is bound to a node, and each line-end
 * marker, is appended to the left-right chain (lastChained).  A block is
 * opened as a new frame one indent to the right and closed by fixing its
 * height, which grows the frames around it.
 *
 * Links that outlive their objects.  Node back-links (`item`) are set by
 * the items of one layout and never reset by them, so before a layout
 * every back-link of the tree is cleared; a node's link is then 0 or an
 * item of the current layout, and nodes of a folded block stay 0.  The
 * same walk checks the nodes the view remembers across a rebuild (the
 * stop arrow's call, the cursor's call and position): one that is no
 * longer a node of the tree (a deleted statement, a replaced program) is
 * forgotten without being read.  Clearing the scene deletes the arrow and
 * the selection band with the items: both links are dropped there, and
 * so are the laid-out tree and the arrow's call, whose program may be
 * gone already (the window releases a program before it clears the
 * view).
 *
 * Painting.  The view (ProgramView) lets the scene paint the items of an
 * exposed area from its own lists, so a repaint costs the area, not the
 * program (graphicsscene.h).  Top-level items (the root frame, the line
 * above it, the arrow and the band) go through the scene's addTopLevel and
 * removeTopLevel, and each layout ends by fixing the scene's rectangle.
 *
 * Engine texts (operation names, parameter labels, variable names and
 * constant texts) are single-byte: they reach the items through the codec
 * helper, never through tr().
 *
 * GUI thread only.
 */
#include "ide_metatypes.h"

#include "center.h"

#include <QFocusEvent>
#include <QFontMetrics>
#include <QGraphicsLineItem>
#include <QGraphicsView>
#include <QPaintEvent>
#include <QPainter>
#include <QVBoxLayout>

#include "arrowitem.h"
#include "gempty.h"
#include "giblock.h"
#include "gioperation.h"
#include "gitem.h"
#include "gitext.h"
#include "mainwindow.h"
#include "pt_rules.h"
#include "pt_tree.h"
#include "qv_tree.h"
#include "selection.h"
#include "settings.h"
#include "textcodec.h"
#include "ty_builtin.h"
#include "vd_values.h"

/* ---- layout ------------------------------------------------------------------------ */

namespace {

/* The node walk before a layout: clears every back-link and finds the
 * remembered nodes among the tree's nodes (compared, never read). */
struct NodeWalk {
    OperationCall *arrowCall = nullptr;
    OperationCall *cursorCall = nullptr;
    CallParameter *cursorPar = nullptr;
    bool arrowFound = false, callFound = false, parFound = false;

    void block(OperationBlock *b)
    {
        b->item = nullptr;
        for (OperationCall *c = b->first; c; c = c->next)
            call(c);
    }
    void call(OperationCall *c)
    {
        c->item = nullptr;
        arrowFound |= c == arrowCall;
        callFound |= c == cursorCall;
        for (CallParameter *p = c->first; p; p = p->next) {
            p->item = nullptr;
            parFound |= p == cursorPar;
            if (p->call)
                call(p->call);
            if (p->block)
                block(p->block);
        }
    }
};

/* The layout of one rebuild over the view's state (center.h). */
class Layout
{
public:
    explicit Layout(Center *view) : c(view), s(theSettings) {}

    int buildBlock(OperationBlock *block)
    {
        openBlock(block);
        int count = 0;
        if (!block->folded) {
            Gioperation *saved = c->layoutOp;
            c->layoutOp = nullptr;
            for (OperationCall *call = block->first; call; call = call->next)
                count += buildOperation(call);
            c->layoutOp = saved;
        }
        closeBlock();
        return count;
    }

private:
    Center *c;
    Settings *s;

    QPointF cursor() const { return QPointF(c->x, c->y); }

    /* A point of the block being filled in an item's coordinates.  Items
     * are only moved, never scaled: mapping is a shift by the two scene
     * positions, which the items keep (gitem.h), so no mapping walks up
     * the parents. */
    QPointF fromBlock(const Gitem *item, QPointF p) const
    {
        return p + c->layoutBlock->sceneOrigin - item->sceneOrigin;
    }

    void placeItem(Gitem *item)
    {
        bool chained = item->isBound() || item->decoration;
        if (c->lastChained && chained) {
            item->left = c->lastChained;
            c->lastChained->right = item;
        }
        item->editBackgroundColor = s->editColor;
        if (!item->decoration && s->RightMargin != 0
            && c->x + item->boundingRect().width() > s->RightMargin)
            newLine(false, false);
        Giblock *b = c->layoutBlock;
        if (!c->layoutOp) {
            b->appendChild(item);
            item->setPos(c->x, c->y);
        } else {
            c->layoutOp->appendChild(item);
            item->setPos(fromBlock(c->layoutOp, cursor()));
        }
        c->x += item->boundingRect().width();
        qreal q = b->pos().x() - b->sceneOrigin.x(); /* the frame's position mapped from the scene */
        if (c->x > q + b->frameWidth())
            b->setRightEdge(int(b->sceneOrigin.x() + c->x));
        int h = int(item->boundingRect().height());
        if (h > c->lineHeight)
            c->lineHeight = h;
        if (chained)
            c->lastChained = item;
    }

    Gitext *placeText(Gitext *item, const QString &text)
    {
        item->setText(text);
        placeItem(item);
        return item;
    }

    void newLine(bool withEndMarker, bool keepInOperation)
    {
        Gioperation *op = c->layoutOp;
        Giblock *b = c->layoutBlock;
        if (op) {
            QPointF p = cursor();
            if (op->operation && op->operation->owner)
                p = fromBlock(op, p);
            QRectF f = op->frameRect;
            if (f.x() + f.width() < p.x()) {
                f.setWidth(p.x() - f.x());
                op->setFrameRect(f);
            }
        }
        if (withEndMarker)
            placeItem(new Gitem());
        c->y += c->lineHeight + s->InterLine;
        if (!op)
            c->x = c->indentStep;
        else if (keepInOperation)
            c->x = op->pos().x() + op->sceneOrigin.x() - b->sceneOrigin.x();
        else
            c->x = op->sceneOrigin.x() + fromBlock(op, op->pos()).x();
        c->lineHeight = 0;
    }

    void openBlock(OperationBlock *block)
    {
        bool root = !block->owner;
        if (!root)
            newLine(false, true);
        Giblock *b = new Giblock(block);
        b->setFrameHeight(10);
        b->setWidth(root ? int(s->RightMargin) : c->indentStep);
        b->setPos(root ? c->x : c->x + c->indentStep, c->y - 12);
        if (root)
            c->scene->addTopLevel(b);
        else
            c->scene->addItem(b);
        c->x = c->indentStep;
        c->y = 12;
        if (c->layoutBlock)
            c->layoutBlock->appendChild(b);
        c->layoutBlock = b;
        b->filling = true;
    }

    void closeBlock()
    {
        Giblock *b = c->layoutBlock;
        if (!b)
            return;
        b->setFrameHeight(int(c->y - 5));
        c->y = b->pos().y() + b->frameHeight() + 10;
        b->filling = false;
        b->updateWidth();
        c->x += c->indentStep;
        c->layoutBlock = b->parentBlock();
        if (Giblock *outer = c->layoutBlock) {
            outer->setFrameHeight(outer->frameHeight() + b->frameHeight());
            if (outer->frameWidth() <= b->frameWidth() + 29)
                outer->setWidth(b->frameWidth() + 30);
        }
    }

    Gioperation *makeOperation(const QString &text, OperationCall *call)
    {
        Gioperation *op = new Gioperation(call, nullptr);
        op->setText(text);
        op->backgroundColor = call->breakpoint ? s->breakpointColor : s->emptyBackgroundColor;
        placeItem(op);
        op->moveBy(0, QFontMetrics(op->font).boundingRect(text).height() / 4 + 1);
        return op;
    }

    /* The frame item of a call, then its opening bracket: mode 0 none,
     * 1 "(", 2 "[". */
    void layoutHead(OperationCall *call, int bracketMode)
    {
        Gioperation *op = makeOperation(QString(), call);
        c->layoutOp = op;
        QRectF f = op->frameRect;
        f.setTopLeft(fromBlock(op, cursor()));
        op->setFrameRect(f);
        if (call->owner) {
            if (bracketMode == 2) {
                placeText(new Gitext(nullptr, nullptr), QStringLiteral("["));
            } else if (bracketMode != 0) {
                c->x += s->HorSpace;
                placeText(new Gitext(nullptr, nullptr), QStringLiteral("("));
            }
        } else {
            c->x += s->HorSpace;
        }
    }

    int buildOperation(OperationCall *call)
    {
        if (c->window)
            c->window->showWaitCursorIfSlow();
        call->item = nullptr;
        if (pt_op_is_end(call)) {
            c->x += 5;
            c->y -= 2;
            placeItem(new Gempty(call, nullptr, 3));
            newLine(true, false);
            return 0;
        }
        Gioperation *saved = c->layoutOp;
        bool indexing = call->kind == PT_INDEX;
        layoutHead(call, indexing ? 0 : 1);
        int count = 0;
        CallParameter *p = call->first;
        if (call->infix && p->next) {
            p->item = nullptr;
            count += buildParameter(p);
            p = p->next;
        }
        if (indexing) {
            layoutHead(call, 2);
        } else {
            c->x += s->HorSpace;
            makeOperation(qvcodec::toText(pt_op_display_name(call)), call);
        }
        for (; p; p = p->next) {
            p->item = nullptr;
            count += buildParameter(p);
        }
        if (call->owner) {
            c->x += s->HorSpace;
            placeText(new Gitext(nullptr, nullptr), indexing ? QStringLiteral("]") : QStringLiteral(")"));
            closeFrame(c->layoutOp);
        } else {
            c->layoutOp = nullptr;
            newLine(true, false);
        }
        c->layoutOp = saved;
        return count;
    }

    /* A nested call's frame: half a line above its top and below the
     * layout cursor, and out to the cursor. */
    void closeFrame(Gioperation *op)
    {
        int half = c->lineHeight / 2;
        QPointF p = fromBlock(op, cursor());
        QRectF f = op->frameRect;
        f.setTop(f.top() - half);
        f.setHeight(p.y() + half - f.top());
        if (f.right() < p.x())
            f.setRight(p.x());
        op->setFrameRect(f);
    }

    void placeLabel(CallParameter *p, int name)
    {
        const char *label = pt_par_label(p, name);
        if (!label || !*label)
            return;
        c->x += s->HorSpace;
        placeText(new Giautocomment(nullptr, nullptr), qvcodec::toText(label));
        c->x += s->HorSpace;
    }

    void placeEquals(CallParameter *p)
    {
        if (!pt_op_is_declaration(p->owner))
            return;
        c->x += s->HorSpace;
        placeText(new Gitext(nullptr, nullptr), QStringLiteral("="));
    }

    int buildParameter(CallParameter *p)
    {
        OperationCall *call = p->owner;
        if (!p->next) {
            if (call->count < pt_op_max_params(call)) {
                c->x += c->indentStep;
                placeItem(new Gempty(nullptr, p, 2));
            }
            return 0;
        }
        placeLabel(p, 1);
        int count = 0;
        VARDESC *v = p->value;
        if (p->call) {
            placeEquals(p);
            count = buildOperation(p->call);
        } else if (!v) {
            c->x += call->kind == PT_INDEX ? 3 : 2;
            placeItem(new Gempty(nullptr, p, 1));
            count = 1;
        } else if (!(v->flags & VF_CONST)) {
            c->x += s->HorSpace;
            placeText(new Givar(nullptr, p), qvcodec::toText(vd_name(v)));
        } else if (v->flags & VF_BLOCK) {
            placeEquals(p);
            if (p->block)
                count = buildBlock(p->block);
        } else if (v->type == TY(TY_STR)) {
            placeEquals(p);
            c->x += s->HorSpace;
            QString text = qvcodec::toText(vd_to_text(v));
            placeText(new GitextConst(nullptr, p), text.isEmpty() ? QStringLiteral(" ") : text);
        } else {
            placeEquals(p);
            c->x += s->HorSpace;
            Giconst *k = new Giconst(nullptr, p);
            k->textColor = v->type == TY(TY_FLOAT) ? s->floatConstTextColor : s->intConstTextColor;
            placeText(k, v->type ? qvcodec::toText(vd_to_text(v)) : QString());
        }
        placeLabel(p, 0);
        return count;
    }
};

/* The view of the program: its scene paints the items of an exposed
 * area itself (graphicsscene.h); the rest of a repaint is Qt's own
 * (background, foreground, render hints, the view's transform).  Where the
 * scene cannot, or the view is set up in a way this painting does not
 * follow, Qt paints. */
class ProgramView : public QGraphicsView
{
public:
    ProgramView(GraphicsScene *scene, QWidget *parent)
        : QGraphicsView(scene, parent), program(scene)
    {
    }

    /* Qt's layouts ask the view its size from the scene's rectangle. */
    QSize sizeHint() const override
    {
        if (scene() == program)
            program->announceSceneRect();
        return QGraphicsView::sizeHint();
    }

protected:
    void paintEvent(QPaintEvent *event) override
    {
        if (scene() != program || cacheMode() != CacheNone || dragMode() == RubberBandDrag
            || optimizationFlags() != OptimizationFlags()
            || transform().type() > QTransform::TxScale || !program->paintsItself()) {
            QGraphicsView::paintEvent(event);
            return;
        }
        const QRegion exposed = event->region();
        const QRectF exposedSceneRect = mapToScene(exposed.boundingRect()).boundingRect();
        QPainter painter(viewport());
        painter.setRenderHints(painter.renderHints(), false);
        painter.setRenderHints(renderHints(), true);
        const bool transformed = isTransformed();
        if (transformed)
            painter.setWorldTransform(viewportTransform());
        const QTransform viewTransform = painter.worldTransform();
        painter.save();
        drawBackground(&painter, exposedSceneRect);
        painter.restore();
        program->paintExposed(&painter, exposed, transformed ? &viewTransform : nullptr,
                              viewport());
        painter.setWorldTransform(viewTransform);
        drawForeground(&painter, exposedSceneRect);
    }

private:
    GraphicsScene *program;
};

} // namespace

/* ---- Center ------------------------------------------------------------------------ */

Center::Center(MainWindow *parent)
    : QWidget(parent), scene(nullptr), view(nullptr), window(parent), tree(nullptr),
      indentStep(int(theSettings->leftIndent)), x(0), y(0), lineHeight(0),
      layoutBlock(nullptr), layoutOp(nullptr), lastChained(nullptr), arrow(nullptr),
      arrowOp(nullptr), selection(nullptr)
{
    scene = new GraphicsScene(window);
    if (window)
        connect(scene, &GraphicsScene::sigSetHasCursorItem, window, &MainWindow::slSetHasCursorItem);
    connect(scene, &GraphicsScene::sigFocusIn, this, &Center::slSetFileUIEnabled);
    view = new ProgramView(scene, this);
    view->setMinimumSize(300, 300);
    view->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    view->setViewportUpdateMode(QGraphicsView::SmartViewportUpdate);
    view->setTransform(theSettings->scaleFactor);
    QVBoxLayout *box = new QVBoxLayout(this);
    box->setSpacing(1);
    box->setContentsMargins(1, 1, 1, 1);
    box->addWidget(view, 3);
}

/* The scene has no parent object: it goes with the view's owner, after the
 * band (the arrow clears its own link). */
Center::~Center()
{
    removeSelection();
    view->setScene(nullptr);
    delete scene;
    scene = nullptr;
}

void Center::setLeftIndent(int step) { indentStep = step; }

void Center::clearScene()
{
    x = y = 0;
    lineHeight = 0;
    layoutBlock = nullptr;
    layoutOp = nullptr;
    lastChained = nullptr;
    selection = nullptr; /* deleted with the items */
    arrowOp = nullptr;   /* its program may be gone */
    tree = nullptr;
    scene->clearAll();
}

int Center::rebuild(QvTree *t)
{
    Gitem *cur = scene->cursorItem;
    NodeWalk walk;
    walk.cursorCall = cur ? cur->operation : nullptr;
    walk.cursorPar = cur ? cur->parameter : nullptr;
    removeArrow(false);
    walk.arrowCall = arrowOp;
    clearScene();
    if (!theSettings) /* the IDE has exited: nothing to show */
        return 0;

    /* Every item is repainted after a layout: no item's change needs a
     * rectangle of its own. */
    scene->update();
    QGraphicsLineItem *line = new QGraphicsLineItem(0, -20, 5, -20);
    line->setPen(QPen(theSettings->emptyBackgroundColor));
    scene->addTopLevel(line);
    line->setZValue(5000);

    int unbound = 0;
    tree = t;
    lastChained = nullptr;
    if (t && t->root) {
        walk.block(t->root);
        Layout layout(this);
        unbound = layout.buildBlock(t->root);
    }
    if (walk.arrowFound)
        showArrow(walk.arrowCall);
    scene->fixSceneRect();

    /* The cursor back on its node, only on nodes of this tree. */
    OperationCall *call = walk.callFound ? walk.cursorCall : nullptr;
    CallParameter *par = walk.parFound ? walk.cursorPar : nullptr;
    Gitem *restore = nullptr;
    if (call && Gitem::of(call->item))
        restore = Gitem::of(call->item);
    else if (par && Gitem::of(par->item))
        restore = Gitem::of(par->item);
    else if (par && par->block && par->block->item)
        restore = Gitem::of(par->block->end.item);
    else if (!walk.cursorCall && !walk.cursorPar && t && t->root && t->root->first->item)
        restore = Gitem::of(t->root->first->item);
    if (restore)
        scene->setCursorItem(restore);
    update();
    return unbound;
}

static void keepZoom(QGraphicsView *view)
{
    if (!theSettings) /* the IDE has exited */
        return;
    theSettings->scaleFactor = view->transform();
    theSettings->readWrite(true);
}

void Center::scaleUp()
{
    view->scale(1.1, 1.1);
    keepZoom(view);
}

void Center::scaleDown()
{
    view->scale(0.9, 0.9);
    keepZoom(view);
}

void Center::scaleReset()
{
    view->resetTransform();
    keepZoom(view);
}

/* The arrow stands left of the call's item; a call without an item of the
 * current layout (not laid out, inside a folded block) is remembered
 * without an arrow. */
void Center::showArrow(OperationCall *call)
{
    removeArrow(false);
    arrowOp = call;
    Gitem *item = call && tree ? Gitem::of(call->item) : nullptr;
    if (!item)
        return;
    arrow = new ArrowItem(this);
    QPointF at = item->scenePos();
    arrow->setPos(5, at.y() - item->boundingRect().height() / 2);
    scene->addTopLevel(arrow);
    scene->takeInSceneRect(arrow);
    update();
}

void Center::removeArrow(bool forget)
{
    if (!arrow)
        return;
    if (forget)
        arrowOp = nullptr;
    scene->removeTopLevel(arrow);
    delete arrow; /* clears arrow */
    arrow = nullptr;
    update();
}

void Center::createSelection()
{
    if (selection)
        return;
    selection = new Selection(this);
    scene->addTopLevel(selection);
}

void Center::removeSelection()
{
    if (selection)
        scene->removeTopLevel(selection);
    delete selection;
    selection = nullptr;
}

/* A view that does not pass the mouse to the scene replays nothing. */
void Center::showItem(QGraphicsItem *item)
{
    const bool interactive = view->isInteractive();
    view->setInteractive(false);
    view->ensureVisible(item, 50, 50);
    view->setInteractive(interactive);
}

void Center::slSetFileUIEnabled()
{
    if (window)
        window->slSetFileUIEnabled(true);
}

void Center::focusInEvent(QFocusEvent *event)
{
    QWidget::focusInEvent(event);
    slSetFileUIEnabled();
}
