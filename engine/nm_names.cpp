/* nm_names.cpp - variable names: checking a new name and finding one in a
 * names page. */
#include "nm_names.h"
#include "ar_array.h"
#include "env.h"
#include "qv_errors.h"
#include <string.h>

unsigned nm_find(const char *name, ARRAY *names)
{
    unsigned i = 0;
    for (VARNAME *n = AR_BEGIN(names, VARNAME); n < AR_TOP(names, VARNAME); ++n, ++i)
        if (strcmp(n->text, name) == 0)
            return i;
    return NM_NONE;
}

/* A name may not look like a number or hold a character the scanner
 * treats as punctuation. */
int nm_check(const char *name)
{
    if (name[0] == '+' || name[0] == '-' || (name[0] >= '0' && name[0] <= '9') ||
        strpbrk(name, "`\";()[]{}, .:")) {
        if_c_error = E_BADNAME;
        return 0;
    }
    return 1;
}

void nm_reset(void) { name_page->mark = name_page->top = name_page->begin; }
