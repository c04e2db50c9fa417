/* con_print.h - the engine's output hook.  Every text the engine prints
 * leaves through con_print; nothing is printed while no hook is set. */
#ifndef QV_CON_PRINT_H
#define QV_CON_PRINT_H

#include <atomic>

typedef void (*MESSAGE_HOOK)(const char *text);
/* Set by the front end (any thread); called on the thread that prints. */
extern std::atomic<MESSAGE_HOOK> message_hook;

void con_print(const char *text);

#endif
