/*
 * connectionlist.h - the connections between segments.
 *
 * A connection joins a sending row (normally a signal row) of one segment
 * to a receiving row of another through Qt's string-based connect, with
 * the sending row's connection type.  When both rows have partners, the
 * receiver's partner (a signal) is connected back to the sender's partner
 * (a slot) with it; that partner connection has no record of its own.
 * Records are kept in the order in which the connections were made.
 */
#ifndef QV_HOST_CONNECTIONLIST_H
#define QV_HOST_CONNECTIONLIST_H

#include <QList>

#include "segment.h"

struct CONNECTION {
    SEGINTERFACES *sender;
    SEGINTERFACE *signal;
    SEGINTERFACES *receiver;
    SEGINTERFACE *slot;
};

inline bool operator==(const CONNECTION &a, const CONNECTION &b)
{
    return a.sender == b.sender && a.signal == b.signal && a.receiver == b.receiver &&
           a.slot == b.slot;
}

class ConnectionList
{
public:
    /* Connects sender's row signalIndex to receiver's row slotIndex (and the
     * partner pair) and records it.  False when Qt refuses either
     * connection; nothing is left connected or recorded then.  An equal
     * record is not looked for: ask findConnection first. */
    bool connectRows(SEGINTERFACES *sender, int signalIndex, SEGINTERFACES *receiver,
                     int slotIndex);

    /* Disconnects a pair (and its partner pair) and removes its record.
     * False when Qt had nothing to disconnect; the list is unchanged. */
    bool disconnectRows(SEGINTERFACES *sender, SEGINTERFACE *signal, SEGINTERFACES *receiver,
                        SEGINTERFACE *slot);
    bool disconnectRowsAt(SEGINTERFACES *sender, int signalIndex, SEGINTERFACES *receiver,
                          int slotIndex);
    bool disconnectConnection(const CONNECTION &connection);

    /* Every connection in which row takes part on segment's side, but for
     * the automatic ones, which stay for the host's whole run. */
    void disconnectRow(SEGINTERFACES *segment, SEGINTERFACE *row);
    /* disconnectRow for each row of segment, in row order. */
    void disconnectSegment(SEGINTERFACES *segment);

    /* The pair is recorded, either way round when the sending row has a
     * partner. */
    bool findConnection(SEGINTERFACES *sender, int signalIndex, SEGINTERFACES *receiver,
                        int slotIndex) const;

    /* The records in which segment's row rowIndex takes part on segment's
     * side: as sender for a signal row, as receiver otherwise. */
    QList<CONNECTION> connectionsOf(SEGINTERFACES *segment, int rowIndex) const;

    /* Connects every automatic row with a key of every segment in
     * theSegments, as sender, to every compatible slot row of every
     * segment with another object.  Returns the number made. */
    int makeAutomaticConnections();

    /* The records, in the order the connections were made. */
    const QList<CONNECTION> &records() const { return list; }

private:
    QList<CONNECTION> list;
};

/* A row's signature begins with '2': it names a signal. */
inline bool isSignalRow(const SEGINTERFACE *row)
{
    return row->signature && row->signature[0] == '2';
}

#endif
