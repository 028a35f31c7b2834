// host.cpp: a C++ host that loads the library at run time and states its filter in words.
#include <cstdio>
#include <exception>

#include "brovanta.hpp"

int main(int argc, char** argv) {
    try {
        brovanta::Library lib(argc > 1 ? argv[1] : brovanta::default_library_name());

        brovanta::Settings s;
        s.even_count_between(2, 4)        // two to four even numbers
            .sum_between(100, 200)        // sums between 100 and 200 only
            .low_count_between(24, 2, 4)  // two to four numbers from 1 to 24
            .span_at_least(20)            // last number minus first at least 20
            .longest_run_at_most(6, 3);   // for six numbers: no run of four or longer
        lib.load(s);

        std::printf("%d %d\n", lib.judge({3, 8, 15, 22, 36, 41}), lib.judge({20, 21, 22, 23, 30, 40}));
        std::printf("best row %d\n", lib.best_row({{1, 2, 3, 4, 5, 6}, {3, 4, 5, 6, 7, 8}, {5, 6, 7, 8, 9, 10}}, 6, 3));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
}
