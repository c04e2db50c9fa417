/*
 * gitext.h - Gitext, a text item of the program view, and its value kinds,
 * which share its files because each is a few lines: Givar (a variable
 * name), Giconst (a numeric or named constant), GitextConst (a string
 * constant in a slanted box) and Giautocomment (a parameter's name or
 * description, in italics).  A Gitext on its own is a separator or a
 * bracket, bound to nothing.
 */
#ifndef QV_IDE_GITEXT_H
#define QV_IDE_GITEXT_H

#include <QString>

#include "gitem.h"

/* A text; on its own a separator or bracket (bound to nothing). */
class Gitext : public Gitem
{
public:
    enum { Type = UserType + 2 };
    int type() const override { return Type; }
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option,
               QWidget *widget) override;

    QString text;

    Gitext(OperationCall *op, CallParameter *par);
    virtual void setText(const QString &text);

protected:
    /* The hover fill and the text, centred in cachedRect. */
    void paintText(QPainter *painter);
    void hoverEnterEvent(QGraphicsSceneHoverEvent *event) override;
    void hoverLeaveEvent(QGraphicsSceneHoverEvent *event) override;
    void mouseReleaseEvent(QGraphicsSceneMouseEvent *event) override;
};

/* A variable name. */
class Givar : public Gitext
{
public:
    enum { Type = UserType + 4 };
    int type() const override { return Type; }
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option,
               QWidget *widget) override;
    Givar(OperationCall *op, CallParameter *par);
};

/* A numeric or named constant. */
class Giconst : public Gitext
{
public:
    enum { Type = UserType + 5 };
    int type() const override { return Type; }
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option,
               QWidget *widget) override;
    Giconst(OperationCall *op, CallParameter *par);
};

/* A string constant, drawn in a slanted box. */
class GitextConst : public Gitext
{
public:
    enum { Type = UserType + 6 };
    int type() const override { return Type; }
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option,
               QWidget *widget) override;
    GitextConst(OperationCall *op, CallParameter *par);
    /* As a text, then 5 wider than its bounding rectangle. */
    void setText(const QString &text) override;
};

/* A parameter's name or description next to its value, in italics. */
class Giautocomment : public Gitext
{
public:
    enum { Type = UserType + 7 };
    int type() const override { return Type; }
    Giautocomment(OperationCall *op, CallParameter *par);
};

#endif
