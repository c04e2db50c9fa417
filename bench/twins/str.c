/* 2 M rounds of building a string from a number and adding its length. */
#include <stdio.h>
#include <string.h>

int main(void)
{
    char s[32];
    unsigned n = 0;
    for (int i = 1; i <= 2000000; ++i) {
        snprintf(s, sizeof s, "item%d", i);
        n += (unsigned)strlen(s);
    }
    printf("str %u\n", n);
    return 0;
}
