/* The public C interface of the Brovanta wheel engine: reduced systems built, checked and read by host programs. */
#ifndef BROVANTA_WHEEL_H
#define BROVANTA_WHEEL_H

#include <stdint.h>

/* BW_CALL is the calling convention of every export and of the progress
   callback: stdcall on 32-bit Windows (undecorated names, as brovanta.dll's),
   the platform's one convention everywhere else. */
#if defined(_WIN32) && !defined(_WIN64)
#  define BW_CALL __stdcall
#else
#  define BW_CALL
#endif

/* BW_API marks the exports. On ELF it gives them default visibility while the
   library is built with everything else hidden; the DLL takes its exports and
   ordinals from its .def file. */
#if defined(BROVANTA_WHEEL_BUILDING) && !defined(_WIN32)
#  define BW_API __attribute__((visibility("default")))
#else
#  define BW_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

/*
 * Conventions shared by every export
 *
 * - A wheel is asked for with a request object (bw_request_create), filled by
 *   setters and run by bw_run, which hands back a result object. Both are
 *   freed by the host (bw_request_free, bw_result_free).
 * - Every export that can fail returns a status (enum bw_status, a 32-bit
 *   value): 0 for success. A request keeps the text of its last failure,
 *   readable with bw_error_text; nothing is kept in globals.
 * - A setter checks its own values at once and leaves the request as it was
 *   when it refuses them; what depends on several values (keys among the
 *   numbers, t <= m <= the numbers, ...) is checked by bw_run.
 * - Flags: 0 is off, any other value is on. Counts and numbers are signed
 *   32-bit; a 64-bit count (seed, moves, work) goes as two 32-bit halves, low
 *   half first, so that a host language without 64-bit integers can pass it.
 *   Values read back from a result are doubles, exact for whole numbers to 2^53.
 * - Texts are plain ASCII, copied into a host buffer of `size` bytes and
 *   always ended by a zero byte; the result is the text's full length
 *   without that zero, so a host can ask again with a larger buffer.
 * - Nothing ends or blocks the host's process: bad requests, memory that
 *   cannot be had and faults inside the engine come back as statuses.
 * - Threads: requests and results are independent objects, and any number of
 *   them may be used on as many threads at once. One request is used by one
 *   thread at a time, except bw_cancel, which any thread may call at any time.
 *   A result may be read from any number of threads at once.
 * - Filters are judged by brovanta (libbrovanta.so.1, brovanta.dll), loaded
 *   at run time from beside this library unless bw_set_filter_library names
 *   another. Its filter settings are process-wide: during a filtered run they
 *   are this request's, so a host that uses brovanta's filter itself loads
 *   its settings again after the run and judges nothing during it. Runs on
 *   several threads take turns at the filter and each judges by its own settings.
 */

enum bw_status {
    BW_OK = 0,
    BW_CANCELLED = 1,        /* cancelled; the result holds the best wheel found so far, unchecked */
    BW_ERR_ARGUMENT = 2,     /* a null request or pointer, an unknown selector, an index out of range */
    BW_ERR_NUMBERS = 3,      /* the chosen numbers: 0 to 255, each once, at most 256 of them */
    BW_ERR_KEYS = 4,         /* key numbers: each once, among the numbers, fewer than k */
    BW_ERR_TICKET_SIZE = 5,  /* k: 2 to 7, at most the count of numbers */
    BW_ERR_GUARANTEE = 6,    /* "t if m": 1 <= t <= m <= 12, t <= k, and a game the engine can count */
    BW_ERR_BUDGET = 7,       /* the ticket budget: 1 to 33,554,432, or -1 for none */
    BW_ERR_SECONDS = 8,      /* 0 to 10,000,000 seconds; at the run, too short for a first wheel (the text names the time needed) */
    BW_ERR_THREADS = 9,      /* 1 to 256 */
    BW_ERR_FILTER = 10,      /* the ticket filter: k must be 5 to 7; or some draw meets no allowed ticket */
    BW_ERR_DRAW_FILTER = 11, /* the filter of draws: m must be 5 to 7, and tickets filtered too */
    BW_ERR_LIBRARY = 12,     /* brovanta cannot be loaded for a filter */
    BW_ERR_MEMORY = 13,      /* memory for the search or the checks cannot be had */
    BW_ERR_BUSY = 14,        /* the request is running: no setter and no second run until it ends */
    BW_ERR_PROCESSOR = 15,   /* an x86 processor without POPCNT */
    BW_ERR_CHECK = 16,       /* the checks disagree or fail (an engine fault); the result is kept */
    BW_ERR_INTERNAL = 17     /* any other fault */
};

typedef struct bw_request bw_request;
typedef struct bw_result bw_result;

/* What the progress callback is told; laid out alike on every platform (four
   32-bit fields, then doubles from byte 16: 56 bytes). */
enum bw_phase { BW_PHASE_GREEDY = 0, BW_PHASE_SYMMETRIC = 1, BW_PHASE_GROUP = 2, BW_PHASE_POLISH = 3, BW_PHASE_CHECK = 4 };
typedef struct bw_progress {
    int32_t phase;       /* enum bw_phase */
    int32_t best;        /* tickets of the best wheel so far, 0 for none yet */
    int32_t at_hand;     /* tickets of the wheel being worked on */
    int32_t reserved;    /* 0 */
    double draws;        /* draws the guarantee is for */
    double draws_open;   /* of those, met by no ticket of the wheel at hand (in the check: not yet checked) */
    double moves;        /* polish moves so far */
    double seconds;      /* since the run began */
    double seconds_left; /* of the time for the polish; negative when a count of moves bounds it */
} bw_progress;

/* The progress callback: called on the thread that called bw_run, between the
   phases and at most four times a second within them. `user` is the pointer
   given to bw_run; `progress` lives for the call only. Returning non-zero
   cancels the run, as bw_cancel does. The callback must not call exports on
   the same request other than bw_cancel. */
typedef int32_t(BW_CALL *bw_progress_fn)(void *user, const bw_progress *progress);

/* bw_request_create (ordinal 1): a new request with the defaults: no numbers,
   k 6, guarantee 4 if 6, no keys, no budget, 10 seconds, moves unbounded,
   seed 1, one thread, group work 3,000,000,000, no filter, the catalogue on.
   Null only when the memory for it cannot be had. */
BW_API bw_request *BW_CALL bw_request_create(void);

/* bw_request_free (ordinal 2): frees the request; null is allowed. Not while
   it runs. Results it produced stay valid. */
BW_API void BW_CALL bw_request_free(bw_request *request);

/* bw_set_numbers (ordinal 3): the chosen numbers, `count` of them read from
   `numbers`: 0 to 255 each, any order, each once; 1 to 256 of them. Errors:
   BW_ERR_NUMBERS (names the number and why). */
BW_API int32_t BW_CALL bw_set_numbers(bw_request *request, const int32_t *numbers, int32_t count);

/* bw_set_ticket_size (ordinal 4): k, the numbers per ticket (keys included):
   2 to 7. Errors: BW_ERR_TICKET_SIZE. */
BW_API int32_t BW_CALL bw_set_ticket_size(bw_request *request, int32_t k);

/* bw_set_guarantee (ordinal 5): whenever m of the (non-key) numbers are
   drawn, some ticket holds at least t of them: 1 <= t <= m <= 12 here, and
   t <= k, m <= the free numbers at the run. Errors: BW_ERR_GUARANTEE. */
BW_API int32_t BW_CALL bw_set_guarantee(bw_request *request, int32_t t, int32_t m);

/* bw_set_keys (ordinal 6): numbers every ticket holds; the guarantee is for
   the others. `count` 0 (numbers may then be null) for none; each once, 0 to
   255; that they are among the numbers and fewer than k is checked at the
   run. Errors: BW_ERR_KEYS. */
BW_API int32_t BW_CALL bw_set_keys(bw_request *request, const int32_t *keys, int32_t count);

/* bw_set_budget (ordinal 7): at most `tickets` tickets, 1 to 33,554,432: the
   best wheel of that size found, with the share of draws it meets; -1 (the
   default) for the full guarantee with as few tickets as found. 0 is refused.
   Errors: BW_ERR_BUDGET. */
BW_API int32_t BW_CALL bw_set_budget(bw_request *request, int32_t tickets);

/* bw_set_seconds (ordinal 8): time for the polish after the starts, 0 to
   10,000,000 (default 10). Errors: BW_ERR_SECONDS (also for a NaN). */
BW_API int32_t BW_CALL bw_set_seconds(bw_request *request, double seconds);

/* bw_set_moves (ordinal 9): stop the polish after this many moves instead of
   after the time (0, the default, for no count): the same seed and count give
   the same wheel on every machine. Never fails on a valid request. */
BW_API int32_t BW_CALL bw_set_moves(bw_request *request, uint32_t low, uint32_t high);

/* bw_set_seed (ordinal 10): the search's seed (default 1); with threads,
   search i uses seed + i. Never fails on a valid request. */
BW_API int32_t BW_CALL bw_set_seed(bw_request *request, uint32_t low, uint32_t high);

/* bw_set_threads (ordinal 11): independent searches at once, 1 to 256; the
   best wheel is kept. Errors: BW_ERR_THREADS. */
BW_API int32_t BW_CALL bw_set_threads(bw_request *request, int32_t threads);

/* bw_set_group_work (ordinal 12): counter updates the group start may spend
   (about a billion a second; 0 skips it). Counted, not timed, so the wheel
   depends on the request alone. Never fails on a valid request. */
BW_API int32_t BW_CALL bw_set_group_work(bw_request *request, uint32_t low, uint32_t high);

/* bw_set_filter (ordinal 13): tickets only from combinations that brovanta's
   filter lets pass under these settings: `parameters1` the 56 values of
   GetParameters1 and `parameters2` the 15 of GetParameters2 (brovanta.h), in
   their order, copied now. The run-pattern flags are read under the
   numbering of k numbers. Both null: no filter (the default); one null alone
   is BW_ERR_ARGUMENT. k must be 5 to 7 at the run (else BW_ERR_FILTER). */
BW_API int32_t BW_CALL bw_set_filter(bw_request *request, const int32_t *parameters1, const int32_t *parameters2);

/* bw_set_filtered_draws (ordinal 14): on, the guarantee is only over draws
   that pass the filter too: by the settings given here, or with both null by
   the ticket filter's own (then its run-pattern flags are read under the
   numbering of m numbers). Off (the default): over every draw. m must be 5
   to 7 and a ticket filter set at the run (else BW_ERR_DRAW_FILTER); one null
   alone is BW_ERR_ARGUMENT. */
BW_API int32_t BW_CALL bw_set_filtered_draws(bw_request *request, int32_t on, const int32_t *parameters1,
                                             const int32_t *parameters2);

/* bw_set_filter_library (ordinal 15): the brovanta library the filter loads,
   a file path (ASCII, zero-ended, at most 4,095 bytes); null or "" for the
   default, the one beside this library (then the system's search). Loaded at
   the run, only when a filter is set. Errors: BW_ERR_ARGUMENT. */
BW_API int32_t BW_CALL bw_set_filter_library(bw_request *request, const char *path);

/* bw_run (ordinal 16): builds the wheel and checks it apart from the search
   (against every draw where that takes under a minute, and by the t-subsets
   the tickets hold wherever that fits), then stores a new result in *result
   (null when there is none). `progress` may be null; `user` goes to it. The
   calling thread blocks until the wheel is built and checked; the engine's
   threads are its own, and the callback always comes on the calling thread.
   A cancel that comes during the checks lets them end, and the run returns as
   though it had not come. Results: BW_OK with a checked wheel (under a budget also one that misses
   draws: see BW_VALUE_DRAWS_MET); BW_CANCELLED with the best wheel found so
   far, unchecked (none when the cancel came before the first start);
   BW_ERR_CHECK with the wheel that failed; any other status with no result.
   Cancelling is prompt in the greedy start and the polish; the symmetric
   and group starts and the checks run to their end first.
   The catalogue (see bw_set_catalogue) may give the wheel instead of the
   search, or over the search's; its wheel is checked all the same, the
   checks told through progress as BW_PHASE_CHECK, and BW_VALUE_CATALOGUE
   and the result's text say so. */
BW_API int32_t BW_CALL bw_run(bw_request *request, bw_progress_fn progress, void *user, bw_result **result);

/* bw_cancel (ordinal 17): asks the run of this request to stop; from any
   thread, at any time. A cancel while no run is under way is forgotten.
   Errors: BW_ERR_ARGUMENT for null. */
BW_API int32_t BW_CALL bw_cancel(bw_request *request);

/* bw_error_text (ordinal 18): the text of the request's last failure (a
   setter's or the run's), "" after a success; copied into buffer as the
   conventions say. A null request gives the text of BW_ERR_ARGUMENT. */
BW_API int32_t BW_CALL bw_error_text(const bw_request *request, char *buffer, int32_t size);

/* bw_result_free (ordinal 19): frees the result; null is allowed. */
BW_API void BW_CALL bw_result_free(bw_result *result);

/* What bw_result_value reads. */
enum bw_value {
    BW_VALUE_TICKETS = 0,        /* tickets in the wheel */
    BW_VALUE_TICKET_SIZE = 1,    /* numbers per ticket, k */
    BW_VALUE_DRAWS = 2,          /* draws of m the guarantee is for */
    BW_VALUE_DRAWS_MET = 3,      /* of those, met by some ticket in t: by the checks (by the engine's count when unchecked) */
    BW_VALUE_WEAKEST = 4,        /* the fewest hits a draw of m gets from its best ticket; -1 without the check against every draw */
    BW_VALUE_CHECKED = 5,        /* 1 checked against every draw, 2 by the t-subsets, 3 both; 0 unchecked (cancelled);
                                    plus 4 where the check against every draw would have run but not in the time left */
    BW_VALUE_WIN_ROWS = 6,       /* rows of the win table: m - t + 1, or 0 without the check against every draw */
    BW_VALUE_GREEDY_TICKETS = 7, /* what the greedy start needed (under a budget: used) */
    BW_VALUE_MOVES = 8,          /* polish moves tried, every thread */
    BW_VALUE_SECONDS = 9,        /* the run's time, the checks included */
    BW_VALUE_CATALOGUE = 10      /* 1 when the wheel is the catalogue's, 0 when the search's */
};

/* bw_result_value (ordinal 20): one of the values above; -1 for a null
   result or an unknown selector. */
BW_API double BW_CALL bw_result_value(const bw_result *result, int32_t which);

/* bw_result_tickets (ordinal 21): copies `count` tickets from ticket `first`
   (0-based) into `numbers`, k numbers each, ascending within a ticket, the
   tickets in ascending order: count * k values. Errors: BW_ERR_ARGUMENT for
   a null pointer, a negative count or a range beyond the tickets. */
BW_API int32_t BW_CALL bw_result_tickets(const bw_result *result, int32_t first, int32_t count, int32_t *numbers);

/* bw_result_win (ordinal 22): the table of wins, row 0 for h = m down to row
   m - t for h = t: over every draw of h of the (non-key) numbers, column 0
   h, 1 the draws counted (for h = m those the guarantee is for), 2 3 4 the
   fewest, mean and most tickets with at least t hits, and column 5 + j the
   draws whose best ticket has j hits (j = 0 to k). -1 for a null result, a
   row or column out of range. */
BW_API double BW_CALL bw_result_win(const bw_result *result, int32_t row, int32_t column);

/* bw_result_text (ordinal 23): what = 0, how the wheel was found (the
   starts, the polish, the checks; lines ended by "\n"), copied into buffer
   as the conventions say; -1 for a null result or another `what`. */
BW_API int32_t BW_CALL bw_result_text(const bw_result *result, int32_t what, char *buffer, int32_t size);

/* bw_validate (ordinal 24): checks the request as bw_run does before its
   search (the values together: keys among the numbers, t and m against k
   and the numbers, a game the engine can hold, the filters against k and m),
   without loading the filter's library or searching. BW_OK, or the status
   and text bw_run would give. */
BW_API int32_t BW_CALL bw_validate(bw_request *request);

/*
 * The catalogue: wheels the engine built beforehand, carried by the library
 *
 * One wheel a case (k, count of numbers v, t, m), its tickets made of the
 * positions 1 to v. A request is answered from the catalogue when it is on,
 * no keys, ticket filter, filtered draws or count of moves are set, the
 * budget is none or at least the entry's tickets, and there is an entry for
 * its k, count of numbers, t and m: its wheel, position i standing for the
 * i-th smallest of the request's numbers, is taken without a search when it
 * has the best-known size, when seconds x threads is at most the seconds
 * its build took, or when the request has a budget on a game too large for
 * the search to weigh one (which it would refuse with BW_ERR_BUDGET); else
 * the search runs, and the entry's wheel is taken over
 * the search's when that has more tickets or misses draws (also when the
 * search finds no full wheel in the time). A cancelled search keeps its
 * wheel. The catalogue is read on first use; one that cannot be read holds
 * no wheels. bw_catalogue_count, bw_catalogue_value and bw_catalogue_tickets
 * may be called from any thread at any time, during runs too;
 * bw_set_catalogue is a setter like the others.
 */

/* bw_set_catalogue (ordinal 25): on (any value but 0; the default), the
   catalogue may answer the request as above; 0, the search always runs.
   Never fails on a valid request that is not running. */
BW_API int32_t BW_CALL bw_set_catalogue(bw_request *request, int32_t on);

/* bw_catalogue_count (ordinal 26): the wheels in the catalogue, indexed 0 to
   count - 1 in ascending order of k, v, t and m; 0 for none. */
BW_API int32_t BW_CALL bw_catalogue_count(void);

/* What bw_catalogue_value reads. */
enum bw_entry_value {
    BW_ENTRY_TICKET_SIZE = 0, /* k */
    BW_ENTRY_NUMBERS = 1,     /* v, the count of numbers */
    BW_ENTRY_T = 2,           /* t of the guarantee "t if m" */
    BW_ENTRY_M = 3,           /* m */
    BW_ENTRY_TICKETS = 4,     /* tickets in the wheel */
    BW_ENTRY_BEST_KNOWN = 5,  /* the best-known size of a wheel for the case; 0 when none is known */
    BW_ENTRY_SECONDS = 6,     /* seconds its build took */
    BW_ENTRY_MOVES = 7,       /* the polish moves given to the build; 0 when the clock bounded it */
    BW_ENTRY_SEED = 8         /* the build's seed (exact to 2^53) */
};

/* bw_catalogue_value (ordinal 27): one value of wheel `index`; -1 for an
   index out of range or an unknown selector. */
BW_API double BW_CALL bw_catalogue_value(int32_t index, int32_t which);

/* bw_catalogue_tickets (ordinal 28): copies `count` tickets of wheel `index`
   from ticket `first` (0-based) into `numbers`, k positions 1 to v each,
   ascending within a ticket, the tickets in the catalogue's order: count * k
   values. Errors: BW_ERR_ARGUMENT for an index out of range, a null pointer,
   a negative count or a range beyond the tickets. */
BW_API int32_t BW_CALL bw_catalogue_tickets(int32_t index, int32_t first, int32_t count, int32_t *numbers);

#ifdef __cplusplus
} /* extern "C" */
#endif

#endif /* BROVANTA_WHEEL_H */
