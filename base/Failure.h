// The one failure type of the program: an exception that carries a short description for the
// status line or the error box. Depends on nothing but the standard library and base/Texts.h.
#pragma once

#include <exception>
#include <string>
#include <utility>

#include "base/Texts.h"

namespace tarvane {

class Failure : public std::exception {
  public:
    explicit Failure(std::u16string description) : m_description(std::move(description)) {}
    const std::u16string& description() const noexcept { return m_description; }
    const char* what() const noexcept override { return "tarvane::Failure"; }

  private:
    std::u16string m_description;
};

// The short text shown for a caught exception: a Failure's own description, otherwise a fixed
// text for its kind (memory, a subscript, an overflow; anything else is an invalid call).
std::u16string describeFailure(std::exception_ptr failure);

}  // namespace tarvane
