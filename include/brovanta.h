/* The public C interface of the Brovanta combination-filter and overlap-scoring library. */
#ifndef BROVANTA_H
#define BROVANTA_H

#include <stdint.h>

/* BROVANTA_CALL is the calling convention of every export: stdcall on 32-bit
   Windows (undecorated names, resolved with GetProcAddress), the platform's one
   convention everywhere else. */
#if defined(_WIN32) && !defined(_WIN64)
#  define BROVANTA_CALL __stdcall
#else
#  define BROVANTA_CALL
#endif

/* BROVANTA_API marks the exports. On ELF it gives them default visibility while
   the library itself is built with everything else hidden; the Windows DLL takes
   its exports and ordinals from its .def file, so nothing is marked there. */
#if defined(BROVANTA_BUILDING) && !defined(_WIN32)
#  define BROVANTA_API __attribute__((visibility("default")))
#else
#  define BROVANTA_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

/*
 * Conventions shared by every export
 *
 * - Every argument is a 32-bit value passed by value. For a number (0..255) or a
 *   flag only the low 8 bits count: 261 is the number 5, a flag of 256 is 0.
 *   Bounds, limits and row counts are full signed 32-bit values.
 * - A flag of 0 means "off" (a switch) or "forbidden" (an allowed-flag); any
 *   other value means "on" or "allowed".
 * - No export validates its arguments or reports an error. The one failure is
 *   running out of memory in GetParametersOpt, which ends the process.
 * - Threads: the test functions only read the filter settings and may run on
 *   any number of threads at once, but not while GetParameters1/2 run. The three
 *   store functions are called from one thread at a time. The filter group and
 *   the store group share no state and may run at the same time.
 */

/* GetParametersOpt (ordinal 1): sizes the row store for row_count rows and sets
   the two scoring parameters; the next NapuniTempreducedSys fills row 1.
   Rows that remain keep their numbers, rows added hold zeros, rows above the
   new count are dropped. row_count -1 (or anything below -1) empties the store
   and releases its memory. numbers_per_row is how many positions of each row
   the scoring compares (7 at most are compared). match_threshold: low 8 bits.
   The only export that allocates. If memory runs out it writes one line to the
   error stream and ends the process. */
BROVANTA_API void BROVANTA_CALL GetParametersOpt(int32_t row_count, int32_t numbers_per_row,
                                                 int32_t match_threshold);

/* Optimizacija (ordinal 2): for every row, counts the rows (itself included)
   that share more than match_threshold numbers with it, and returns the 1-based
   index of the row with the highest count, the lowest index among equals.
   Numbers are compared pair by pair: a number repeated in both rows counts once
   per matching pair. Returns 1 when the store has no rows. Allocates nothing.
   Speed: a store sized again for fewer rows and filled with the rows it last
   scored, less some, in the same order (a greedy reduction's next step) is
   scored from the rows it dropped, far faster than a store filled anew; the
   result is the same either way. */
BROVANTA_API int32_t BROVANTA_CALL Optimizacija(void);

/* NapuniTempreducedSys (ordinal 3): appends one row of seven numbers n1..n7
   (low 8 bits each, any order, repeats allowed) at the next free row. An append
   with no room left (before any sizing, after a sizing for 0 or fewer rows, or
   after row_count appends) changes nothing. */
BROVANTA_API void BROVANTA_CALL NapuniTempreducedSys(int32_t n1, int32_t n2, int32_t n3, int32_t n4,
                                                     int32_t n5, int32_t n6, int32_t n7);

/* dSkrati7 (ordinal 4), dSkrati6 (ordinal 5), dSkrati5 (ordinal 6): judge one
   combination of 7, 6 or 5 numbers (low 8 bits each, smallest first) against
   the loaded filter settings. Result: 1 when every test that is switched on
   lets it pass, 0 when a test rejects it. The result is a full 32-bit 0 or 1,
   so a host may read it as an 8-bit Boolean or as a 32-bit integer. The
   numbers are neither sorted nor validated: the span is always the last number
   minus the first, and runs are read in the order given. No state changes. */
BROVANTA_API int32_t BROVANTA_CALL dSkrati7(int32_t n1, int32_t n2, int32_t n3, int32_t n4,
                                            int32_t n5, int32_t n6, int32_t n7);
BROVANTA_API int32_t BROVANTA_CALL dSkrati6(int32_t n1, int32_t n2, int32_t n3, int32_t n4,
                                            int32_t n5, int32_t n6);
BROVANTA_API int32_t BROVANTA_CALL dSkrati5(int32_t n1, int32_t n2, int32_t n3, int32_t n4,
                                            int32_t n5);

/* GetParameters2 (ordinal 7): loads the 15 run-pattern flags. Argument p allows
   (non-zero) or forbids (0) run pattern p. Patterns are numbered per size of
   combination: size 5 reads flags 1..7, size 6 flags 1..11, size 7 flags 1..15,
   the patterns (run lengths, longest first) in ascending lexicographic order:
     size 5:  1 = 1,1,1,1,1  2 = 2,1,1,1  3 = 2,2,1  4 = 3,1,1  5 = 3,2  6 = 4,1  7 = 5
     size 6:  1 = 1x6  2 = 2,1,1,1,1  3 = 2,2,1,1  4 = 2,2,2  5 = 3,1,1,1  6 = 3,2,1
              7 = 3,3  8 = 4,1,1  9 = 4,2  10 = 5,1  11 = 6
     size 7:  1 = 1x7  2 = 2,1x5  3 = 2,2,1,1,1  4 = 2,2,2,1  5 = 3,1x4  6 = 3,2,1,1
              7 = 3,2,2  8 = 3,3,1  9 = 4,1,1,1  10 = 4,2,1  11 = 4,3  12 = 5,1,1
              13 = 5,2  14 = 6,1  15 = 7
   Writes nothing else. Not while a test runs on another thread. */
BROVANTA_API void BROVANTA_CALL GetParameters2(int32_t p1, int32_t p2, int32_t p3, int32_t p4,
                                               int32_t p5, int32_t p6, int32_t p7, int32_t p8,
                                               int32_t p9, int32_t p10, int32_t p11, int32_t p12,
                                               int32_t p13, int32_t p14, int32_t p15);

/* GetParameters1 (ordinal 8): loads the five switches and the settings of the
   even-count, sum, high/low and span tests: 56 arguments, in this order.
   Flags use their low 8 bits; bounds and the limit are signed 32-bit.

     args  1- 5  switches: parity_on, sum_on, highlow_on, span_on, run_on
     args  6- 9  reserved flags 1..4 (stored, never read)
     args 10-17  even_allowed[0..7]    arg 10+k: exactly k even numbers allowed
     args 18-24  sum_allowed[1..7]     arg 17+r: sum range r allowed
     args 25-32  sum_bounds[0..7]      arg 25+i: bound B_i of the sum ranges
     args 33-40  low_allowed[0..7]     arg 33+k: exactly k numbers <= limit allowed
     args 41-47  span_allowed[1..7]    arg 40+r: span range r allowed
     args 48-55  span_bounds[0..7]     arg 48+i: bound B_i of the span ranges
     arg  56     highlow_limit         (last, after the span bounds)

   Ranges from bounds B_0..B_7: range 1 is B_0 <= x <= B_1, range r (2..7) is
   B_{r-1} < x <= B_r. Bounds need not ascend; a value in no range passes.
   The span is the last number minus the first. Writes every one of these
   fields and never the run-pattern flags. Not while a test runs elsewhere. */
BROVANTA_API void BROVANTA_CALL GetParameters1(
    /* switches */
    int32_t parity_on, int32_t sum_on, int32_t highlow_on, int32_t span_on, int32_t run_on,
    /* reserved flags 1..4 */
    int32_t reserved1, int32_t reserved2, int32_t reserved3, int32_t reserved4,
    /* even_allowed[0..7] */
    int32_t even0, int32_t even1, int32_t even2, int32_t even3,
    int32_t even4, int32_t even5, int32_t even6, int32_t even7,
    /* sum_allowed[1..7] */
    int32_t sum_range1, int32_t sum_range2, int32_t sum_range3, int32_t sum_range4,
    int32_t sum_range5, int32_t sum_range6, int32_t sum_range7,
    /* sum_bounds[0..7] */
    int32_t sum_bound0, int32_t sum_bound1, int32_t sum_bound2, int32_t sum_bound3,
    int32_t sum_bound4, int32_t sum_bound5, int32_t sum_bound6, int32_t sum_bound7,
    /* low_allowed[0..7] */
    int32_t low0, int32_t low1, int32_t low2, int32_t low3,
    int32_t low4, int32_t low5, int32_t low6, int32_t low7,
    /* span_allowed[1..7] */
    int32_t span_range1, int32_t span_range2, int32_t span_range3, int32_t span_range4,
    int32_t span_range5, int32_t span_range6, int32_t span_range7,
    /* span_bounds[0..7] */
    int32_t span_bound0, int32_t span_bound1, int32_t span_bound2, int32_t span_bound3,
    int32_t span_bound4, int32_t span_bound5, int32_t span_bound6, int32_t span_bound7,
    /* high/low limit */
    int32_t highlow_limit);

/* Pointer types for hosts that resolve the exports at run time. */
typedef void(BROVANTA_CALL *brovanta_GetParametersOpt_fn)(int32_t, int32_t, int32_t);
typedef int32_t(BROVANTA_CALL *brovanta_Optimizacija_fn)(void);
typedef void(BROVANTA_CALL *brovanta_NapuniTempreducedSys_fn)(int32_t, int32_t, int32_t, int32_t,
                                                               int32_t, int32_t, int32_t);
typedef int32_t(BROVANTA_CALL *brovanta_dSkrati7_fn)(int32_t, int32_t, int32_t, int32_t, int32_t,
                                                      int32_t, int32_t);
typedef int32_t(BROVANTA_CALL *brovanta_dSkrati6_fn)(int32_t, int32_t, int32_t, int32_t, int32_t,
                                                      int32_t);
typedef int32_t(BROVANTA_CALL *brovanta_dSkrati5_fn)(int32_t, int32_t, int32_t, int32_t, int32_t);
typedef void(BROVANTA_CALL *brovanta_GetParameters2_fn)(int32_t, int32_t, int32_t, int32_t, int32_t,
                                                         int32_t, int32_t, int32_t, int32_t, int32_t,
                                                         int32_t, int32_t, int32_t, int32_t, int32_t);
typedef void(BROVANTA_CALL *brovanta_GetParameters1_fn)(
    int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t,
    int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t,
    int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t,
    int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t,
    int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t,
    int32_t, int32_t, int32_t, int32_t, int32_t, int32_t);

#ifdef __cplusplus
} /* extern "C" */
#endif

#endif /* BROVANTA_H */
