/*
 * connectionlist.cpp - connecting and disconnecting segments' rows.
 *
 * Every Qt connection goes through the string-based QObject::connect and
 * disconnect with the rows' signatures, which already carry the leading
 * '2' (signal) or '1' (slot).  A pair whose rows both have partners is a
 * request/answer pair: with sender's row S and receiver's row R, the
 * answer direction runs from R's partner (a signal of the receiver) to
 * S's partner (a slot of the sender), with S's connection type, and has
 * no record of its own.
 *
 * Rows given by index, segments and their objects come from scheme files
 * and plug-ins: a row outside the segment, a segment without an object or
 * a row without a signature is refused (false, nothing connected or
 * recorded) before Qt sees it.  This matters most for disconnecting, where
 * Qt reads a null object or signature as "any" and would cut connections
 * that have nothing to do with the pair.
 */
#include "connectionlist.h"

#include <QObject>

#include "segments.h"

namespace {

/* Row index of segment, or null when there is no such row. */
SEGINTERFACE *rowAt(const SEGINTERFACES *segment, int index)
{
    if (!segment || !segment->interfaces || index < 0 ||
        static_cast<uint32_t>(index) >= segment->interfaceCount)
        return nullptr;
    return &segment->interfaces[index];
}

/* A pair that can be handed to Qt: both segments have objects and both
 * rows have signatures. */
bool usablePair(const SEGINTERFACES *sender, const SEGINTERFACE *signal,
                const SEGINTERFACES *receiver, const SEGINTERFACE *slot)
{
    return sender && receiver && signal && slot && sender->object && receiver->object &&
           signal->signature && slot->signature;
}

/* The pair has an answer direction: both rows have partners. */
bool hasPartnerPair(const SEGINTERFACE *signal, const SEGINTERFACE *slot)
{
    return signal->partner && slot->partner;
}

} // namespace

bool ConnectionList::connectRows(SEGINTERFACES *sender, int signalIndex,
                                 SEGINTERFACES *receiver, int slotIndex)
{
    SEGINTERFACE *s = rowAt(sender, signalIndex);
    SEGINTERFACE *r = rowAt(receiver, slotIndex);
    if (!usablePair(sender, s, receiver, r))
        return false;

    const QMetaObject::Connection forward = QObject::connect(
        sender->object, s->signature, receiver->object, r->signature, s->connectionType);
    if (!forward)
        return false;

    if (hasPartnerPair(s, r)) {
        const bool answered =
            s->partner->signature && r->partner->signature &&
            QObject::connect(receiver->object, r->partner->signature, sender->object,
                             s->partner->signature, s->connectionType);
        if (!answered) {
            // Undo exactly the connection just made: an equal one made
            // earlier (by a caller that did not ask findConnection) stays.
            QObject::disconnect(forward);
            return false;
        }
    }

    list.append(CONNECTION{sender, s, receiver, r});
    return true;
}

bool ConnectionList::disconnectRows(SEGINTERFACES *sender, SEGINTERFACE *signal,
                                    SEGINTERFACES *receiver, SEGINTERFACE *slot)
{
    if (!usablePair(sender, signal, receiver, slot))
        return false;
    if (!QObject::disconnect(sender->object, signal->signature, receiver->object,
                             slot->signature))
        return false;

    if (hasPartnerPair(signal, slot) && signal->partner->signature && slot->partner->signature)
        QObject::disconnect(receiver->object, slot->partner->signature, sender->object,
                            signal->partner->signature);

    qsizetype at = list.indexOf(CONNECTION{sender, signal, receiver, slot});
    if (at < 0 && signal->partner)
        at = list.indexOf(CONNECTION{receiver, slot->partner, sender, signal->partner});
    if (at >= 0)
        list.removeAt(at);
    return true;
}

bool ConnectionList::disconnectRowsAt(SEGINTERFACES *sender, int signalIndex,
                                      SEGINTERFACES *receiver, int slotIndex)
{
    SEGINTERFACE *s = rowAt(sender, signalIndex);
    SEGINTERFACE *r = rowAt(receiver, slotIndex);
    if (!s || !r)
        return false;
    return disconnectRows(sender, s, receiver, r);
}

bool ConnectionList::disconnectConnection(const CONNECTION &connection)
{
    return disconnectRows(connection.sender, connection.signal, connection.receiver,
                          connection.slot);
}

void ConnectionList::disconnectRow(SEGINTERFACES *segment, SEGINTERFACE *row)
{
    if (!segment || !row)
        return;
    // A copy: each disconnection removes a record from the list.
    const QList<CONNECTION> records = list;
    for (const CONNECTION &c : records) {
        // Connections made automatically at start-up stay: nothing would
        // make them again, and a segment taken off the canvas (or a canvas
        // cleared for another scheme) would lose, say, the runtime module's
        // relay for good.
        if (c.signal->autoConnect)
            continue;
        if ((c.sender == segment && c.signal == row) ||
            (c.receiver == segment && c.slot == row))
            disconnectConnection(c);
    }
}

void ConnectionList::disconnectSegment(SEGINTERFACES *segment)
{
    if (!segment || !segment->interfaces)
        return;
    for (uint32_t i = 0; i < segment->interfaceCount; ++i)
        disconnectRow(segment, &segment->interfaces[i]);
}

bool ConnectionList::findConnection(SEGINTERFACES *sender, int signalIndex,
                                    SEGINTERFACES *receiver, int slotIndex) const
{
    SEGINTERFACE *s = rowAt(sender, signalIndex);
    SEGINTERFACE *r = rowAt(receiver, slotIndex);
    if (!s || !r)
        return false;

    if (list.lastIndexOf(CONNECTION{sender, s, receiver, r}) >= 0)
        return true;
    // A request/answer pair asked from its other end.
    return s->partner && list.lastIndexOf(CONNECTION{receiver, r, sender, s}) >= 0;
}

QList<CONNECTION> ConnectionList::connectionsOf(SEGINTERFACES *segment, int rowIndex) const
{
    QList<CONNECTION> found;
    const SEGINTERFACE *row = rowAt(segment, rowIndex);
    if (!row)
        return found;

    const bool sending = isSignalRow(row);
    for (const CONNECTION &c : list) {
        if (sending ? (c.sender == segment && c.signal == row)
                    : (c.receiver == segment && c.slot == row))
            found.append(c);
    }
    return found;
}

int ConnectionList::makeAutomaticConnections()
{
    if (!theSegments)
        return 0;

    int count = 0;
    const QList<SEGINTERFACES *> segments = *theSegments;
    for (SEGINTERFACES *a : segments) {
        if (!a || !a->interfaces)
            continue;
        for (uint32_t i = 0; i < a->interfaceCount; ++i) {
            const SEGINTERFACE &from = a->interfaces[i];
            // Only a signal can send: an automatic slot row finds nothing
            // (Qt would refuse it as a signal anyway).
            if (!from.autoConnect || !from.key || !isSignalRow(&from))
                continue;
            for (SEGINTERFACES *b : segments) {
                if (!b || !b->interfaces || b->object == a->object)
                    continue;
                for (uint32_t j = 0; j < b->interfaceCount; ++j) {
                    const SEGINTERFACE &to = b->interfaces[j];
                    if (isSignalRow(&to) || !sameRecordText(from.key, to.key))
                        continue;
                    if (connectRows(a, int(i), b, int(j)))
                        ++count;
                }
            }
        }
    }
    return count;
}
