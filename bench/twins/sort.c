/* 1 M int elements from a 32-bit linear congruential generator, sorted with
 * qsort; prints three elements and an order-sensitive checksum in 32-bit
 * wrap-around arithmetic, like the Qv twin. */
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>

#define N 1000000

static int32_t a[N];

static int cmp(const void *p, const void *q)
{
    int32_t x = *(const int32_t *)p, y = *(const int32_t *)q;
    return (x > y) - (x < y);
}

int main(void)
{
    uint32_t x = 12345, c = 0;
    for (int i = 0; i < N; ++i) {
        x = x * 1103515245u + 12345u;
        a[i] = (int32_t)x;
    }
    qsort(a, N, sizeof a[0], cmp);
    for (int i = 0; i < N; ++i)
        c = c * 31u + (uint32_t)a[i];
    printf("sort %d %d %d %d\n", a[0], a[500000], a[N - 1], (int32_t)c);
    return 0;
}
