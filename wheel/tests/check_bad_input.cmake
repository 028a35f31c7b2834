# Feeds brovanta-wheel bad input and checks for one error line naming the argument and exit status 2.

# Each case: the option the error must name, then the arguments.
set(ok "--numbers|1-12|--k|6|--guarantee|3if6|--iterations|10")
set(cases
  "--guarantee|--numbers|1-10|--guarantee|5if4"
  "--guarantee|--numbers|1-10|--guarantee|4ifx"
  "--guarantee|--numbers|1-10"
  "--guarantee|--numbers|1-10|--guarantee|3if11"
  "--k|--numbers|1-5|--guarantee|3if3|--k|6"
  "--k|--numbers|1-20|--k|8|--guarantee|3if6"
  "--k|--numbers|1-20|--k|six|--guarantee|3if6"
  "--numbers|--guarantee|3if6"
  "--numbers|--numbers|1-300|--guarantee|3if6"
  "--numbers|--numbers|1-60|--k|7|--guarantee|3if7"
  "--numbers|--numbers|1-49|--guarantee|4if6"
  "--keys|--numbers|1-10|--keys|11|--guarantee|3if6"
  "--keys|--numbers|1-10|--keys|1-6|--guarantee|3if6"
  "--tickets|${ok}|--tickets|0"
  "--seconds|${ok}|--seconds|-1"
  "--seconds|${ok}|--seconds|soon"
  "--iterations|${ok}|--iterations|0"
  "--threads|${ok}|--threads|0"
  "--group-work|${ok}|--group-work|-1"
  "--group-work|${ok}|--group-work|lots"
  "--sum-between|${ok}|--sum-between|10"
  "--even-count-between|${ok}|--even-count-between|4|2"
  "--longest-run-at-most|${ok}|--longest-run-at-most|0"
  "--sum-at-least|--numbers|1-12|--k|4|--guarantee|3if4|--sum-at-least|10"
  "--filtered-draws|--numbers|1-12|--guarantee|3if4|--sum-at-least|10|--filtered-draws"
  "--filtered-draws|${ok}|--filtered-draws"
  "--library|${ok}|--sum-at-least|10|--library|/nonexistent/libbrovanta.so"
  "--frobnicate|${ok}|--frobnicate"
)
include(${CMAKE_CURRENT_LIST_DIR}/../../cmake/CheckBadInput.cmake)
check_bad_input("${WHEEL}" brovanta-wheel "^2$" ${cases})
