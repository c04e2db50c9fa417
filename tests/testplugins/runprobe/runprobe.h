/*
 * runprobe.h - runprobe.so, a test segment that drives the runtime module
 * from inside the host, as a segment of a scheme would.
 *
 * A segment plug-in (PluginInterface), root class RunProbe, built into the
 * test plug-ins' directory only.  Record:
 *   name "Проба запуска", segname "_qvrunprobe", no icon (no palette item),
 *   no callbacks, maxInstances 1, object left null (the host fills in the
 *   root instance), run slot "1run()", no stop slot (the host does not
 *   wait for it), no placed or removed method, no settings.
 * Rows (caption "" in all, automatic connection type, no partner,
 * all automatic):
 *   0 "QvStartDebugOrExecuteProgramQString"    "2requestRun( QString )"
 *   1 "RelayEditorMessageQString"              "1relay( QString )"
 *   2 "QvAddConsoleErrorMsgNumberUnsignedInt"  "1errorNumber( unsigned int )"
 * so at start-up row 0 reaches the runtime module's run request, and the
 * module's relayed text and error numbers reach rows 1 and 2.
 *
 * What it does, when QV_TEST_RUNPROBE_PROGRAMS names programs (paths
 * separated by line feeds; empty entries are skipped):
 *   - run() waits one turn of the event loop (the host emits run() before
 *     it loads the last scheme), then requests the first program;
 *   - each further program is requested once the previous run has ended:
 *     the end of a run is the end of the module's run thread, which the
 *     probe finds as a QThread child of the object that relays the run's
 *     text (of class RunThread when it has several; the first relay of a
 *     run arrives while that thread waits, so its end cannot be missed); a
 *     module without such a child is taken to have ended a run after
 *     1500 ms without any arrival;
 *   - after each run it writes what the console window shows (below);
 *   - after the last run it closes the host's main window (the top-level
 *     widget titled "Scheme") as a user would, with close().
 * Without programs it only logs what arrives.  When nothing is connected
 * to row 0 it logs "noRunner" and closes the host's window at once.
 *
 * Send-only mode, when QV_TEST_RUNPROBE_MODE is "send" (for the IDE,
 * which opens a requested program and runs nothing): each program is
 * requested one turn of the event loop after the previous one, without
 * waiting for any run to end, and the host's window is never closed (the
 * test closes it, or the user does).  The console is logged once, at the
 * end of the session: when the host's window receives its close event
 * (before the host stops its segments), or else when the application is
 * about to quit.
 *
 * IDE mode, when QV_TEST_RUNPROBE_MODE is "ide" (the IDE as runtime
 * module, run as a user runs it): each program is requested, then, one
 * turn of the event loop later, the IDE window (the top-level widget
 * named "WUN_Window") has its run command, the QAction named
 * "action_start_debug", triggered as a click would.  The end of the run
 * is the end of the window's debugger thread (its QThread child, the one
 * of class DebugThread when it has several), watched from before the
 * trigger; when the command started no run (a disabled command, a
 * refused start) the run has ended one turn of the event loop later.  A
 * window without a thread child is taken to have ended after 1500 ms
 * without any arrival.  After each run the probe writes what the console
 * window shows and what the IDE's message dock shows, then requests the
 * next program; after the last it closes the host's window as above.
 *
 * Quit mode, when QV_TEST_RUNPROBE_MODE is "quit" (the IDE as runtime
 * module, ended with a changed program): the first program is requested
 * (the IDE opens it); one turn of the event loop later the IDE window's
 * "удалить" command (the QAction named "action_delete") is triggered, which
 * deletes the statement at the cursor (the first one), and then the IDE is
 * ended as QV_TEST_RUNPROBE_QUIT says: "exit-..." triggers the window's
 * "Выход" (the QAction named "action_exit"), "close-..." closes the host's
 * window; "exit-close-..." also closes the host's window while the
 * question is open.  Every message box shown is logged and answered with
 * its button "Да" when the value ends with "yes", else "Нет"; but when it
 * ends with "escape" or "shut", the first box gets no answer: it is closed
 * with the Escape key ("escape") or as its title-bar button closes it
 * ("shut"), and once it has gone (its asker has returned) the probe writes
 * which windows are still shown and whether the program's file still holds
 * what it held when the program was requested, then ends the IDE again
 * the same way (the next box gets "Нет").
 *
 * The log: the file named by virtualdevice's QV_TEST_VIRTUALDEVICE_LOG
 * (the virtual device appends its own entries to the same file), one entry
 * a line, UTF-8, opened, appended and closed per entry.  Each entry is
 * "<kind> <arguments> <thread>", <thread> being "gui" when it was written
 * on the application's thread, else "other"; texts are quoted (below):
 *   request "<path>"              a program is requested
 *   relay "<text>"                row 1 received text
 *   errorNumber <n>               row 2 received an error number
 *   console text "<text>"         the console window's whole plain text
 *   console colour #rrggbb "<t>"  one fragment of it, in document order,
 *                                 with its text colour (line ends between
 *                                 blocks are not part of any fragment)
 *   console missing               no console window was found
 *   start                         IDE mode: the run command is triggered
 *   start disabled                IDE mode: the run command is disabled
 *                                 (not triggered)
 *   ide text "<text>"             IDE mode: the whole plain text of the
 *                                 IDE's message dock (the QTextEdit in the
 *                                 dock titled "Вывод сообщений и
 *                                 статистика")
 *   ide missing                   IDE mode: no IDE window, run command or
 *                                 message dock was found
 *   noRunner                      nothing receives the run request
 *   close                         the host's window is being closed
 *   edited                        quit mode: "удалить" was triggered
 *   exit                          quit mode: "Выход" is triggered
 *   question "<text>"             quit mode: a message box shows text
 *   answer "<button>"             quit mode: its button is clicked
 *   answer escape                 quit mode: the box gets the Escape key
 *   answer shut                   quit mode: the box is closed unanswered
 *   alive host <s> ide <s>        quit mode, after that: whether the host's
 *                                 window and the IDE's are "shown" or "gone"
 *   file unchanged                quit mode, after that: the program's file
 *   file changed                  holds what it held at the request, or not
 * Quoting: the text between double quotes, with backslash, double quote,
 * line feed, carriage return and tab written \\ \" \n \r \t and any other
 * character below 0x20 as \xHH (two hex digits).
 */
#ifndef QV_TEST_RUNPROBE_H
#define QV_TEST_RUNPROBE_H

/* The environment variable listing the programs to run. */
#define QV_RUNPROBE_PROGRAMS_ENV "QV_TEST_RUNPROBE_PROGRAMS"

/* The environment variable choosing the send-only mode ("send") or the
 * IDE mode ("ide"). */
#define QV_RUNPROBE_MODE_ENV "QV_TEST_RUNPROBE_MODE"

/* Quit mode: how the IDE is ended and the question answered. */
#define QV_RUNPROBE_QUIT_ENV "QV_TEST_RUNPROBE_QUIT"

/* The segment name. */
#define QV_RUNPROBE_SEGNAME "_qvrunprobe"

#endif
