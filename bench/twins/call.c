/* 10 M calls of a one-parameter function that returns its parameter + 1.
 * noipa keeps gcc from inlining the function or folding the loop, so every
 * call is made. */
#include <stdio.h>

__attribute__((noipa)) static int inc(int p)
{
    return p + 1;
}

int main(void)
{
    int r = 0;
    for (int i = 1; i <= 10000000; ++i)
        r = inc(r);
    printf("call %d\n", r);
    return 0;
}
