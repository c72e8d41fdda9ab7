// The one failure type of the program: an exception that carries a short description for the
// status line or the error box. Depends on nothing but the standard library.
#pragma once

#include <exception>
#include <string>
#include <utility>

namespace tarvane {

// Descriptions of the failures the program raises itself; a failure of the operating system
// carries the system's own message instead.
inline constexpr char16_t kOverflow[] = u"溢出";
inline constexpr char16_t kSubscriptOutOfRange[] = u"下标越界";
inline constexpr char16_t kInvalidCallOrArgument[] = u"无效的过程调用或参数";
inline constexpr char16_t kOutOfMemory[] = u"内存不足";
inline constexpr char16_t kBadFileName[] = u"文件名或路径无效";

class Failure : public std::exception {
  public:
    explicit Failure(std::u16string description) : m_description(std::move(description)) {}
    const std::u16string& description() const noexcept { return m_description; }
    const char* what() const noexcept override { return "tarvane::Failure"; }

  private:
    std::u16string m_description;
};

}  // namespace tarvane
