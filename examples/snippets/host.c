/* host.c: a C host linked against the library: one filter setting, two combinations judged, one row picked. */
#include <stdio.h>

#include "brovanta.h"

int main(void) {
    /* Only the even-count test on, allowing two to four even numbers. */
    GetParameters1(1, 0, 0, 0, 0,          /* switches: even count, sum, high/low, span, runs */
                   0, 0, 0, 0,             /* reserved */
                   0, 0, 1, 1, 1, 0, 0, 0, /* even counts 0..7 allowed? */
                   0, 0, 0, 0, 0, 0, 0,    /* sum ranges 1..7 allowed? */
                   0, 0, 0, 0, 0, 0, 0, 0, /* sum bounds B0..B7 */
                   0, 0, 0, 0, 0, 0, 0, 0, /* low counts 0..7 allowed? */
                   0, 0, 0, 0, 0, 0, 0,    /* span ranges 1..7 allowed? */
                   0, 0, 0, 0, 0, 0, 0, 0, /* span bounds B0..B7 */
                   0);                     /* high/low limit */
    printf("%d %d\n", dSkrati6(3, 8, 15, 22, 36, 41), dSkrati6(2, 4, 6, 8, 10, 11));

    /* Three rows of six numbers; a row covers another when they share more than 3. */
    GetParametersOpt(3, 6, 3);
    NapuniTempreducedSys(1, 2, 3, 4, 5, 6, 0);
    NapuniTempreducedSys(3, 4, 5, 6, 7, 8, 0);
    NapuniTempreducedSys(5, 6, 7, 8, 9, 10, 0);
    printf("best row %d\n", Optimizacija());
    return 0;
}
