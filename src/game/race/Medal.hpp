#pragma once
// Medals: how good a time is on a course, against the course's author time
// (the built-in autopilot's run). Each medal is earned at or under the author
// time plus its fixed margin.

#include <optional>
#include <string_view>

namespace tarvik {

/// In order of worth: a better medal compares greater.
enum class Medal { None, Bronze, Silver, Gold };

/// Seconds over the author time that still earn each medal.
inline constexpr double kGoldMargin = 2.0;
inline constexpr double kSilverMargin = 6.0;
inline constexpr double kBronzeMargin = 15.0;

/// "Gold", "Silver", "Bronze" or "None".
std::string_view medalName(Medal medal);
std::optional<Medal> parseMedal(std::string_view text);

/// The slowest time, in seconds, that earns `medal` (not None) on a course
/// of author time `author`.
double medalTime(Medal medal, double author);

/// The best medal a finish in `time` seconds earns.
Medal medalFor(double time, double author);

/// The medal to beat next after `medal`; none after Gold.
std::optional<Medal> nextMedal(Medal medal);

} // namespace tarvik
