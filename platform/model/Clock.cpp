// The test clock.
#include "platform/model/Clock.h"

#include <utility>

namespace tarvane::model {

// Repeated calls give the same text until set() changes it, yet each is logged.
Text Clock::shortDate() {
    m_readings.push_back(Reading::Date);
    return m_date;
}

Text Clock::longTime() {
    m_readings.push_back(Reading::Time);
    return m_time;
}

// Keeps the readings logged so far; only later calls give the new texts.
void Clock::set(Text date, Text time) {
    m_date = std::move(date);
    m_time = std::move(time);
}

}  // namespace tarvane::model
