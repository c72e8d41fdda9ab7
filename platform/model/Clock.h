// A clock for tests: the date and time texts it gives are set by the test, and every reading is
// logged in order. Depends on no operating system.
#pragma once

#include <vector>

#include "platform/Clock.h"

namespace tarvane::model {

class Clock final : public tarvane::Clock {
  public:
    enum class Reading { Date, Time };

    Text shortDate() override;
    Text longTime() override;

    void set(Text date, Text time);
    const std::vector<Reading>& readings() const { return m_readings; }

  private:
    Text m_date = u"2024/5/6";
    Text m_time = u"7:08:09";
    std::vector<Reading> m_readings;
};

}  // namespace tarvane::model
