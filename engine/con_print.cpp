/* con_print.cpp - the engine's output hook. */
#include "con_print.h"

std::atomic<MESSAGE_HOOK> message_hook(nullptr);

void con_print(const char *text)
{
    MESSAGE_HOOK hook = message_hook.load(std::memory_order_relaxed);
    if (hook && text)
        hook(text);
}
