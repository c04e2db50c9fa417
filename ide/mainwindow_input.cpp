/*
 * mainwindow_input.cpp - the choice list's side of the main window:
 * filling the list for the cursor and applying accepted input.
 *
 * fillChoiceList offers what fits the cursor: statement operations at a
 * statement, the variables, named constants and value operations a
 * parameter accepts, the replacements of a call, the value operations for
 * a nested call.  applyInput turns an accepted entry or typed text into a
 * tree change; false sends the text back to the dock for more typing.
 *
 * Entries are built from engine names with the process-wide codec
 * (qvcodec), never tr(): engine bytes are single-byte text.  Texts going
 * the other way (a new variable's name, a literal) are encoded with it too.
 */
#include "mainwindow.h"

#include <QGraphicsView>

#include <cstdlib>

#include "ar_array.h"
#include "center.h"
#include "const_table.h"
#include "dock2.h"
#include "dock5.h"
#include "gitem.h"
#include "nm_names.h"
#include "op_table.h"
#include "pt_rules.h"
#include "pt_tree.h"
#include "qv_errors.h"
#include "textcodec.h"
#include "ty_builtin.h"
#include "ty_table.h"
#include "vd_values.h"

static QString typeText(const TYPEDESC *t)
{
    return t ? qvcodec::toText(ty_display_name(t)) : QString();
}

static QString opText(const OPERDESC *op)
{
    return qvcodec::toText(op_display_name(op));
}

/* A variable's entry: name, "[]" for an array, a blank, its type. */
static QString variableLabel(VARDESC *v)
{
    return qvcodec::toText(vd_name(v)) + ((v->flags & VF_ARRAY) ? QStringLiteral("[]") : QString()) +
           QStringLiteral(" ") + typeText(v->type);
}

/* A named constant's entries: name and type, then alias and type. */
static QStringList constantLabels(const CONSTDESC *c)
{
    QStringList out;
    out << qvcodec::toText(c->name) + QStringLiteral(" ") + typeText(c->type);
    if (c->alias)
        out << qvcodec::toText(c->alias) + QStringLiteral(" ") + typeText(c->type);
    return out;
}

void MainWindow::fillChoiceList(const int &kind)
{
    if (!dock2)
        return;
    dock2->clear();
    QStringList entries;
    Gitem *cur = center ? center->scene->cursorItem : nullptr;
    const bool statementCall = cur && cur->operation && !cur->operation->owner && !cur->parameter;
    int n = 0;

    if (kind == 5) {
        if (cur && cur->operation) {
            OPERDESC **ops = pt_op_replacements(cur->operation, &n);
            for (int i = 0; ops && i < n; ++i)
                entries << opText(ops[i]);
            free(ops);
        }
        dock2->statementList = true;
    } else if (kind == 3) {
        entries << dock2->newStringEntry;
    } else if (kind == 4) {
        OPERDESC **ops = listValueOperationsForCursor(&n);
        for (int i = 0; ops && i < n; ++i)
            entries << opText(ops[i]);
        free(ops);
    } else if (cur && !statementCall) {
        dock2->statementList = false;
        CallParameter *p = cur->parameter;
        if (kind != 2 && p && !p->call && !p->value) {
            const bool decl = pt_op_is_declaration(p->owner);
            CallParameter *prev = pt_par_prev(p);
            if (!decl) {
                if (pt_par_required_type(p) == TY(TY_BLOCK))
                    entries << tr("{новый блок}");
                VARDESC **vars = listVariablesForCursor(&n);
                for (int i = 0; vars && i < n; ++i)
                    entries << variableLabel(vars[i]);
                free(vars);
            }
            if (!decl || (prev && prev->value)) {
                if (decl || !pt_par_needs_var(p)) {
                    n = 0;
                    CONSTDESC **consts = listNamedConstantsForCursor(&n);
                    for (int i = 0; consts && i < n; ++i)
                        entries << constantLabels(consts[i]);
                    free(consts);
                }
                n = 0;
                OPERDESC **ops = listValueOperationsForCursor(&n);
                for (int i = 0; ops && i < n; ++i)
                    entries << opText(ops[i]);
                free(ops);
            }
        }
    } else {
        OPERDESC **ops = listStatementOperationsForCursor(&n);
        for (int i = 0; ops && i < n; ++i)
            entries << opText(ops[i]);
        free(ops);
        dock2->statementList = true;
    }
    dock2->fillList(entries);
}

/* ---- applying input ----------------------------------------------------------------- */

/* A text shown again for more typing: mode 0, and never ending with a
 * closing character or a blank, which would accept it again at once. */
static void showAgain(Dock2 *dock, QString text, int &mode)
{
    mode = 0;
    while (!text.isEmpty() && (text.endsWith(QLatin1Char('[')) || text.endsWith(QLatin1Char(')')) ||
                               text.endsWith(QLatin1Char(' '))))
        text.chop(1);
    if (dock)
        dock->focusInput(text, 0);
}

/* The cursor moves on to the item right of the (restored) cursor item. */
static void stepRight(MainWindow *w)
{
    if (Gitem *cur = w->center->scene->cursorItem)
        w->setCursorAndShow(cur->rightItem());
}

/* A statement, an empty statement box or a nested call at the cursor:
 * insert a statement before it, or (mode 5) replace its operation. */
static bool applyToCall(MainWindow *w, OperationCall *c, const QString &text, bool jump, int mode)
{
    if (text.isEmpty())
        return false;
    int n = 0;
    OPERDESC **ops = mode == 5 ? pt_op_replacements(c, &n) : w->listStatementOperationsForCursor(&n);
    for (int i = 0; ops && i < n; ++i) {
        if (opText(ops[i]) != text)
            continue;
        OperationCall *target = c;
        if (mode == 5) {
            pt_op_set_desc(c, ops[i]);
        } else {
            pt_checks_suspend();
            target = pt_op_insert(c, ops[i], 1);
            pt_checks_resume();
        }
        if (!if_c_error)
            w->setSaveActionsEnabled(true);
        else
            w->dock5->printError();
        w->refresh();
        if (!jump)
            w->fillChoiceList(0);
        else if (target && target->first->next && target->first->item)
            w->setCursorAndShow(static_cast<Gitem *>(target->first->item));
        break;
    }
    free(ops);
    return true;
}

/* Typed text naming a visible variable by its entry binds it; "x["
 * binds an array and indexes it.  1 bound, 0 refused, -1 no variable
 * matched. */
static int applyVariable(MainWindow *w, CallParameter *p, const QString &text, bool jump)
{
    const bool withIndex = text.endsWith(QLatin1Char('['));
    int n = 0;
    VARDESC **vars = w->listVariablesForCursor(&n);
    VARDESC *v = nullptr;
    for (int i = 0; vars && i < n && !v; ++i) {
        const QString label = variableLabel(vars[i]);
        if (label == text || (withIndex && label.startsWith(text)))
            v = vars[i];
    }
    free(vars);
    if (!v)
        return -1;
    if (v->flags & VF_ARRAY) {
        const unsigned arrayMode = pt_par_array_mode(p);
        if ((arrayMode == 0 && !withIndex) || (arrayMode == 2 && withIndex))
            return 0;
    }
    /* Whatever the position held goes first, with its constant refs. */
    pt_par_clear(p);
    pt_par_set_value(p, v);
    if (if_c_error) {
        w->dock5->printError();
        return 0;
    }
    OperationCall *index = withIndex ? pt_par_index_array(p) : nullptr;
    w->refresh();
    CallParameter *slot = index ? index->first->next : nullptr;
    if (slot && slot->next && slot->item)
        w->setCursorAndShow(static_cast<Gitem *>(slot->item));
    else if (jump)
        stepRight(w);
    w->clearEditMark();
    return 1;
}

/* Typed text naming a named constant by its entry (name or alias) binds
 * a constant of its value. */
static bool applyNamedConstant(MainWindow *w, CallParameter *p, const QString &text)
{
    int n = 0;
    CONSTDESC **consts = w->listNamedConstantsForCursor(&n);
    bool done = false;
    for (int i = 0; consts && i < n && !done; ++i)
        if (constantLabels(consts[i]).contains(text) && pt_par_set_named_const(p, consts[i]))
            done = true;
    free(consts);
    if (done) {
        w->refresh();
        stepRight(w);
        w->clearEditMark();
    }
    return done;
}

/* A text that is no name binds a literal of some type p accepts. */
static bool applyLiteral(MainWindow *w, CallParameter *p, const QString &text,
                         const QByteArray &bytes, bool jump, int &mode)
{
    if (pt_op_is_declaration(p->owner)) {
        w->dock2->setInputText(text);
        CallParameter *prev = pt_par_prev(p);
        if (!prev || !prev->value) {
            w->dock5->printTimed(MainWindow::tr("Невозможно вставить параметр данного типа в этом месте."));
            return false;
        }
    }
    if (pt_par_type_rule(p) == PT_RULE_NONE) {
        w->dock5->printTimed(MainWindow::tr("Тип параметра еще не определен, привязка невозможна."));
        showAgain(w->dock2, text, mode);
        return false;
    }
    TYPEDESC *required = pt_par_required_type(p);
    /* A block position takes no literal: a block has no text form. */
    if (required == TY(TY_BLOCK)) {
        w->dock5->printTimed(MainWindow::tr("Невозможно вставить параметр данного типа в этом месте."));
        showAgain(w->dock2, text, mode);
        return false;
    }
    if (required == TY(TY_STR))
        return w->setCursorLiteral(text, TY(TY_FLOAT));
    if (required && w->setCursorLiteral(text, required))
        return true;

    /* A position that must hold a variable takes no literal: what it
     * holds stays (an indexing's array cleared alone would leave an
     * element of nothing). */
    if (pt_par_takes_name_only(p)) {
        if (if_c_error)
            w->dock5->printError();
        showAgain(w->dock2, text, mode);
        return false;
    }
    if (pt_par_is_bound(p))
        pt_par_clear(p);
    const unsigned alts = pt_par_alt_count(p);
    if (alts) {
        TYPEDESC **types = static_cast<TYPEDESC **>(pt_par_expected_type(p));
        for (unsigned k = 0; types && k < alts; ++k) {
            if (types[k] && types[k] != TY(TY_BLOCK) && pt_par_set_literal(p, bytes.constData(), types[k])) {
                w->refresh();
                stepRight(w);
                return true;
            }
        }
    }
    for (unsigned t : {unsigned(TY_FLOAT), unsigned(TY_INT), unsigned(TY_UINT)}) {
        if (pt_par_accepts_type(p, TY(t)) && pt_par_set_literal(p, bytes.constData(), TY(t))) {
            w->refresh();
            if (jump)
                stepRight(w);
            return true;
        }
    }
    if (if_c_error)
        w->dock5->printError();
    showAgain(w->dock2, text, mode);
    return false;
}

/* A valid name at a declaration declares the variable, or gives
 * the declared one its new name.  Only a variable of the program is
 * renamed, under the engine's name check; a constant at that position (an
 * initial value) is no variable, and the name matches none (error 16). */
static bool applyDeclaration(MainWindow *w, CallParameter *p, const QByteArray &name, bool withIndex,
                             bool jump)
{
    if (p->value) {
        VARDESC *v = p->value;
        if (!pt_var_can_take_name(v, name.constData())) {
            w->dock5->printError();
            return false;
        }
        if (qstrcmp(vd_name(v), name.constData()) != 0) {
            vd_set_name(v, name.constData());
            pt_changed();
        }
        w->refresh();
        return true;
    }
    if (!pt_par_declare_var(p, name.constData(), withIndex ? 1 : 0)) {
        if (if_c_error)
            w->dock5->printError();
        return false;
    }
    w->refresh();
    CallParameter *slot = withIndex && p->call ? p->call->first->next : nullptr;
    if (slot && slot->next && slot->item)
        w->setCursorAndShow(static_cast<Gitem *>(slot->item));
    else if (jump)
        stepRight(w);
    w->clearEditMark();
    return true;
}

bool MainWindow::applyInput(const QString &text, bool jump, int &mode)
{
    /* An input opened before a run started, or the list, never edits the
     * program while the run is in progress. */
    if (runInProgress())
        return false;
    if_c_error = 0;
    Gitem *cur = center ? center->scene->cursorItem : nullptr;
    if (!cur)
        return false;
    if (cur->operation && !cur->parameter)
        return applyToCall(this, cur->operation, text, jump, mode);

    CallParameter *p = cur->parameter;
    if (!p) {
        showAgain(dock2, text, mode);
        return false;
    }
    /* The missing-parameter position: a new empty one takes the input. */
    if (!p->next) {
        insertEmptyParameter();
        cur = center->scene->cursorItem;
        p = cur ? cur->parameter : nullptr;
        if (!p || !p->next || !p->item)
            return false;
        static_cast<Gitem *>(p->item)->editing = true;
    }

    if (mode == 3) {
        /* An edited value of a type other than str keeps its type when
         * the text reads as one of it (a number stays a number of its
         * type); any other text becomes a string. */
        VARDESC *old = p->value;
        TYPEDESC *oldType = old && (old->flags & VF_CONST) ? old->type : nullptr;
        if (oldType && oldType != TY(TY_STR) && oldType->fromText && !text.isEmpty() &&
            setCursorLiteral(text, oldType))
            return true;
        /* A string goes wherever str is accepted, not only where it is
         * the one required type. */
        TYPEDESC *type = pt_par_accepts_type(p, TY(TY_STR)) ? TY(TY_STR) : pt_par_required_type(p);
        if (type == TY(TY_BLOCK)) {
            dock5->printTimed(tr("Невозможно вставить параметр данного типа в этом месте."));
            return false;
        }
        return setCursorLiteral(text, type, true);
    }

    if (text == tr("{новый блок}")) {
        if (pt_par_add_block(p) && !if_c_error) {
            refresh();
            clearEditMark();
            return true;
        }
        if (if_c_error)
            dock5->printError();
        return false;
    }

    const bool endsIndex = text.endsWith(QLatin1Char('['));
    if (!(endsIndex && mode == 1)) {
        const int bound = applyVariable(this, p, text, jump);
        if (bound >= 0)
            return bound == 1;
    }
    if (if_c_error) {
        dock5->printError();
        return false;
    }

    if (applyNamedConstant(this, p, text))
        return true;
    if (if_c_error) {
        dock5->printError();
        return false;
    }

    if (mode == 4 || mode == 2) {
        /* A nested operation typed with its closing ")" names the bare
         * operation. */
        QString opName = text;
        if (mode == 4 && opName.endsWith(QLatin1Char(')')))
            opName.chop(1);
        int n = 0;
        OPERDESC **ops = listValueOperationsForCursor(&n);
        OPERDESC *found = nullptr;
        for (int i = 0; ops && i < n && !found; ++i)
            if (opText(ops[i]) == opName)
                found = ops[i];
        free(ops);
        if (found) {
            insertOperationIntoParameter(found);
            if (!if_c_error)
                return true;
            dock5->printError();
            return false;
        }
    }

    if (text.isEmpty()) {
        showAgain(dock2, text, mode);
        return false;
    }

    QByteArray name = qvcodec::toBytes(text);
    if (name.endsWith('['))
        name.chop(1);
    if (!nm_check(name.constData())) {
        if_c_error = 0;
        return applyLiteral(this, p, text, name, jump, mode);
    }
    if (pt_op_is_declaration(p->owner))
        return applyDeclaration(this, p, name, endsIndex, jump);

    if_c_error = E_VARNOTFOUND;
    dock5->printError();
    return false;
}
