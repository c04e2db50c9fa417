/* 100 M rounds of an integer add into a sum, in 32-bit wrap-around
 * arithmetic (uint32_t, printed as signed) like the Qv twin. */
#include <stdint.h>
#include <stdio.h>

int main(void)
{
    uint32_t s = 0;
    for (int32_t i = 1; i <= 100000000; ++i)
        s += (uint32_t)i;
    printf("loop %d\n", (int32_t)s);
    return 0;
}
