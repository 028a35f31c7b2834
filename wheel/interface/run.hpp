// A request's run: the engine on a thread of its own, its progress handed to the caller's thread, the wheel checked apart from the search.
#ifndef BROVANTA_WHEEL_RUN_HPP
#define BROVANTA_WHEEL_RUN_HPP

#include <cstdint>
#include <memory>
#include <string>

#include "objects.hpp"

namespace brovanta::wheel::interface {

struct RunOutcome {
    std::int32_t status = BW_OK;
    std::unique_ptr<bw_result> result;  // with BW_OK, BW_CANCELLED (when there is a wheel) and BW_ERR_CHECK
    std::string error;                  // the text for any other status
};

// Throws RequestError for a request bw_run would refuse before its search.
// Returns whether only the catalogue can serve it: the search refuses its
// budget (the big-game search weighs no budget), and the catalogue holds a
// wheel within it.
bool validate_request(const bw_request& request);

// Throws what the engine throws (RequestError, std::bad_alloc, ...) and
// brovanta::LoadError; the exports turn those into statuses.
RunOutcome run(bw_request& request, bw_progress_fn progress, void* user);

}  // namespace brovanta::wheel::interface

#endif
