/*
 * Log lines show local time with milliseconds, coloured level, then message.
 */
#include "base/Log.hpp"

namespace ovra {

void configureLogging() {
  spdlog::set_pattern("[%H:%M:%S.%e] [%^%l%$] %v", spdlog::pattern_time_type::local);
}

} // namespace ovra
