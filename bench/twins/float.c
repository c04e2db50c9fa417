/* 20 M rounds of x += sin(x + 1) in float.  The sine is taken in double and
 * rounded to float, as the Qv engine does, so the bits match the Qv twin;
 * four decimals are printed to match the double-precision Lua twin. */
#include <math.h>
#include <stdio.h>

int main(void)
{
    float x = 0.5f;
    for (int i = 1; i <= 20000000; ++i)
        x += (float)sin((double)(x + 1.0f));
    printf("float %.4f\n", (double)x);
    return 0;
}
