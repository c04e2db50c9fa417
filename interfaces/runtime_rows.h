/*
 * runtime_rows.h - the interface rows every runtime module publishes.
 *
 * Both builds of the runtime module, the IDE (qvstudio) and the runner
 * (qvrunner), answer the same seven rows, so that a segment wired to one
 * works with the other.  Other segments match the keys as exact strings:
 * the misspellings ("QvCOMILERINFOStartRequest",
 * "QvIsComplerFreeInfoRequestVoid") are the published keys and must stay.
 *
 *   row  key / signature                               type    partner  automatic
 *   0    "RelayEditorMessageQString"
 *        "2sigRelayMessage( QString )"               relay   -        yes
 *   1    "QvTablesStartRequest2Arrays"
 *        "1tablesRequest()"                          direct  row 2    no
 *   2    none
 *        "2tablesAnswer( ARRAY*, ARRAY* )"           direct  row 1    no
 *   3    "QvCOMILERINFOStartRequest"
 *        "1compilerInfoRequest( COMPILERINFO* )"     direct  -        no
 *   4    "QvStartDebugOrExecuteProgramQString"
 *        "1debugProgram( QString )"                  auto    -        no
 *   5    "QvIsComplerFreeInfoRequestVoid"
 *        "1isCompilerFree()"                         auto    row 6    no
 *   6    none
 *        "2ifCompilerBusy( int )"                    auto    row 5    no
 *
 * The relay row's connection type is the module's own: the IDE relays on
 * the GUI thread (automatic), the runner from its run thread, where it must
 * wait for the console (blocking-queued).  A module's record is static data
 * whose partner words point into its own array, so the rows come as an
 * initialiser list naming that array:
 *
 *   SEGINTERFACE rows[QV_RUNTIME_ROW_COUNT] = {
 *       QV_RUNTIME_ROWS(rows, Qt::AutoConnection)};
 *
 * A module with more rows appends them after these seven.  Every caption
 * is "" (never null).
 */
#ifndef QV_RUNTIME_ROWS_H
#define QV_RUNTIME_ROWS_H

#include "segment.h"

/* How many rows QV_RUNTIME_ROWS writes. */
#define QV_RUNTIME_ROW_COUNT 7

/* The seven shared rows of array `rows`, the relay row sent with `relayType`. */
#define QV_RUNTIME_ROWS(rows, relayType)                                              \
    {"", "RelayEditorMessageQString", "2sigRelayMessage( QString )", relayType,        \
     nullptr, true},                                                                  \
    {"", "QvTablesStartRequest2Arrays", "1tablesRequest()", Qt::DirectConnection,     \
     &(rows)[2], false},                                                              \
    {"", nullptr, "2tablesAnswer( ARRAY*, ARRAY* )", Qt::DirectConnection,            \
     &(rows)[1], false},                                                              \
    {"", "QvCOMILERINFOStartRequest", "1compilerInfoRequest( COMPILERINFO* )",        \
     Qt::DirectConnection, nullptr, false},                                           \
    {"", "QvStartDebugOrExecuteProgramQString", "1debugProgram( QString )",           \
     Qt::AutoConnection, nullptr, false},                                             \
    {"", "QvIsComplerFreeInfoRequestVoid", "1isCompilerFree()", Qt::AutoConnection,   \
     &(rows)[6], false},                                                              \
    {"", nullptr, "2ifCompilerBusy( int )", Qt::AutoConnection, &(rows)[5], false}

#endif
