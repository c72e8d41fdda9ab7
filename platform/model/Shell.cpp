// The test shell.
#include "platform/model/Shell.h"

namespace tarvane::model {

// Records the request first, then hands the stored entry to onOpen, and throws only after both, so
// a test sees failing requests too.
void Shell::open(std::intptr_t owner, TextView verb, TextView address, TextView parameters,
                 TextView directory, int show) {
    m_requests.push_back(
        {owner, Text(verb), Text(address), Text(parameters), Text(directory), show});
    if (onOpen) {
        onOpen(m_requests.back());
    }
    if (unreachable) {
        throw *unreachable;
    }
}

}  // namespace tarvane::model
