// The descriptions of caught exceptions.
#include "base/Failure.h"

#include <new>
#include <stdexcept>

namespace tarvane {

// Rethrows the exception so that the handlers below can sort it by type; `failure` must not be
// null, which std::rethrow_exception does not allow.
std::u16string describeFailure(std::exception_ptr failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const Failure& f) {
        return f.description();
    } catch (const std::bad_alloc&) {
        return texts::kOutOfMemory;
    } catch (const std::length_error&) {
        // A standard string or vector asked to grow past its max_size throws this, so it counts as
        // memory too.
        return texts::kOutOfMemory;
    } catch (const std::out_of_range&) {
        return texts::kSubscriptOutOfRange;
    } catch (const std::overflow_error&) {
        return texts::kOverflow;
    } catch (...) {
        return texts::kInvalidCallOrArgument;
    }
}

}  // namespace tarvane
