// The program view under test: the IDE window of the shared fixture, a
// program built in its program object with the tree builder and laid out
// by the window's refresh, and readers of what the view shows (items by
// class, the left-right chain, items by name, pixels).
#ifndef QV_TEST_VIEW_FIXTURE_H
#define QV_TEST_VIEW_FIXTURE_H

#include <QGraphicsView>
#include <QImage>
#include <QMap>
#include <QPainter>
#include <QStringList>

#include <algorithm>
#include <functional>

#include "../engine/tree_builder.h"
#include "center.h"
#include "arrowitem.h"
#include "gempty.h"
#include "giblock.h"
#include "gioperation.h"
#include "gitem.h"
#include "gitext.h"
#include "selection.h"
#include "ide_fixture.h"
#include "qv_tree.h"
#include "settings.h"

namespace idetest {

using namespace qvtest;

using Program = std::function<void(TreeBuilder &)>;

class ViewFixture : public IdeFixture
{
public:
    void SetUp() override
    {
        IdeFixture::SetUp();
        startWindow();
        ASSERT_NE(window->center, nullptr);
        ASSERT_NE(cur_tree, nullptr);
        center = window->center;
    }

    // A new session (window, settings, program) in the same directories.
    void restart()
    {
        restartWindow();
        center = window->center;
    }

    // Builds the program into the current program object, then lays it
    // out as the window does; returns the unbound count the view found.
    int show(const Program &program = nullptr)
    {
        if (program) {
            TreeBuilder b(cur_tree);
            program(b);
        }
        window->refresh();
        return window->unboundCount;
    }

    QList<Gitem *> items() const
    {
        QList<Gitem *> out;
        for (QGraphicsItem *i : center->scene->items())
            if (Gitem *g = Gitem::fromGraphicsItem(i))
                out << g;
        return out;
    }

    // Readable forms for comparisons and failure messages.
    static std::string text(const QStringList &list)
    {
        return ("\"" + list.join("\", \"") + "\"").toStdString();
    }
    static std::string text(const QMap<QString, int> &counts)
    {
        QStringList out;
        for (auto it = counts.begin(); it != counts.end(); ++it)
            out << it.key() + " " + QString::number(it.value());
        return out.join(", ").toStdString();
    }

    // The block frames, outermost and topmost first.
    QList<Giblock *> blocks() const
    {
        QList<Giblock *> out;
        for (Gitem *g : items())
            if (g->type() == Giblock::Type)
                out << static_cast<Giblock *>(g);
        std::sort(out.begin(), out.end(), [](Giblock *a, Giblock *b) {
            return a->scenePos().y() < b->scenePos().y();
        });
        return out;
    }

    // An item as the user reads it: its class and text.  Markers are "|",
    // operation frames without a name "frame", placeholders "emptyK".
    static QString describe(const Gitem *g)
    {
        switch (g->type()) {
        case Gitem::Type: return QStringLiteral("|");
        case Gitext::Type: return static_cast<const Gitext *>(g)->text;
        case Gioperation::Type: {
            const QString t = static_cast<const Gioperation *>(g)->text;
            return t.isEmpty() ? QStringLiteral("frame") : "op:" + t;
        }
        case Givar::Type: return "var:" + static_cast<const Givar *>(g)->text;
        case Giconst::Type: return "const:" + static_cast<const Giconst *>(g)->text;
        case GitextConst::Type: return "str:" + static_cast<const GitextConst *>(g)->text;
        case Giautocomment::Type: return "note:" + static_cast<const Giautocomment *>(g)->text;
        case Gempty::Type: return "empty" + QString::number(static_cast<const Gempty *>(g)->kind);
        case Giblock::Type: return QStringLiteral("block");
        }
        return QStringLiteral("?");
    }

    QMap<QString, int> counts() const
    {
        static const QMap<int, QString> names = {
            {Gitem::Type, "Gitem"},
            {Gitext::Type, "Gitext"},
            {Gioperation::Type, "Gioperation"},
            {Givar::Type, "Givar"},
            {Giconst::Type, "Giconst"},
            {GitextConst::Type, "GitextConst"},
            {Giautocomment::Type, "Giautocomment"},
            {Gempty::Type, "Gempty"},
            {Giblock::Type, "Giblock"},
        };
        QMap<QString, int> out;
        for (Gitem *g : items())
            out[names.value(g->type())]++;
        return out;
    }

    // Whether the view chains an item: bound items but block frames,
    // and line-end markers.
    static bool chained(const Gitem *g)
    {
        return (g->isBound() || g->decoration) && g->type() != Giblock::Type;
    }

    // The chain's first item: chained, nothing to its left.
    Gitem *chainStart() const
    {
        for (Gitem *g : items())
            if (chained(g) && !g->left)
                return g;
        return nullptr;
    }

    // The chain from its first item; every right link has its left link.
    QStringList chain() const
    {
        QStringList out;
        for (Gitem *g = chainStart(); g; g = g->right) {
            out << describe(g);
            if (g->right && g->right->left != g)
                out << QStringLiteral("<broken>");
        }
        return out;
    }

    // An item by name: "var:x" is the first in the chain, "var:x#2" the
    // third; "block#N" is the N-th frame of blocks().
    Gitem *named(const QString &label) const
    {
        const int hash = label.indexOf('#');
        const QString name = hash < 0 ? label : label.left(hash);
        int skip = hash < 0 ? 0 : label.mid(hash + 1).toInt();
        if (name == "block") {
            const QList<Giblock *> b = blocks();
            return skip < b.size() ? b[skip] : nullptr;
        }
        for (Gitem *g = chainStart(); g; g = g->right)
            if (describe(g) == name && skip-- == 0)
                return g;
        return nullptr;
    }

    // The scene as the view draws it, at scale 1.
    QImage render() const
    {
        const QRectF r = center->scene->sceneRect();
        QImage img(r.size().toSize() + QSize(1, 1), QImage::Format_RGB32);
        img.fill(Qt::white);
        QPainter p(&img);
        center->scene->render(&p, QRectF(QPointF(0, 0), r.size()), r);
        return img;
    }
    // The colour drawn at a point of an item (item coordinates).
    QColor pixel(const QImage &img, const Gitem *g, QPointF at) const
    {
        const QPointF s = g->mapToScene(at) - center->scene->sceneRect().topLeft();
        return img.pixelColor(int(s.x()), int(s.y()));
    }

    Center *center = nullptr;
};

} // namespace idetest

#endif
