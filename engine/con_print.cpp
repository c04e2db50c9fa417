#include "con_print.h"

MESSAGE_HOOK message_hook = 0;

void con_print(const char *text)
{
    if (message_hook && text)
        message_hook(text);
}
