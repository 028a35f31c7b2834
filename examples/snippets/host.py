"""host.py: a Python host: the same filter in words, judged through ctypes."""
import sys

import brovanta

with brovanta.Library(sys.argv[1] if len(sys.argv) > 1 else None) as lib:
    lib.load(brovanta.Settings()
             .even_count_between(2, 4)          # two to four even numbers
             .sum_between(100, 200)             # sums between 100 and 200 only
             .low_count_between(24, 2, 4)       # two to four numbers from 1 to 24
             .span_at_least(20)                 # last number minus first at least 20
             .longest_run_at_most(6, 3))        # for six numbers: no run of four or longer
    print(int(lib.judge([3, 8, 15, 22, 36, 41])), int(lib.judge([20, 21, 22, 23, 30, 40])))
    print("best row", lib.best_row([[1, 2, 3, 4, 5, 6], [3, 4, 5, 6, 7, 8], [5, 6, 7, 8, 9, 10]], 6, 3))
