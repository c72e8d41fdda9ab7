// The descriptions of caught exceptions.
#include "base/Failure.h"

#include <new>
#include <stdexcept>

namespace tarvane {

// Rethrowing is the way to learn the type behind the pointer, which must therefore not be null.
std::u16string describeFailure(std::exception_ptr failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const Failure& f) {
        return f.description();
    } catch (const std::bad_alloc&) {
        return kOutOfMemory;
    } catch (const std::length_error&) {
        // A string or vector asked to grow past its maximum size counts as a lack of memory too.
        return kOutOfMemory;
    } catch (const std::out_of_range&) {
        return kSubscriptOutOfRange;
    } catch (const std::overflow_error&) {
        return kOverflow;
    } catch (...) {
        return kInvalidCallOrArgument;
    }
}

}  // namespace tarvane
