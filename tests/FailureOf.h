// What a call failed with, for the platform tests of every backend: the description of the
// Failure it threw. Depends on base/Failure only.
#pragma once

#include "base/Failure.h"
#include "base/Text.h"

namespace tarvane {

// Runs `call` and returns the description of the Failure it throws, or the empty text when it
// returns: a test that needs the failure compares the result with the description it expects.
template <class Call>
Text failureOf(Call&& call) {
    try {
        call();
    } catch (const Failure& failure) {
        return failure.description();
    }
    return Text();
}

}  // namespace tarvane
