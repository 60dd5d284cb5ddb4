/*
 * Grades a finish time against the author time and converts medals to and from their names. The
 * enum's numeric values double as table indices and as steps of worth, so its order matters
 * throughout.
 */
#include "game/race/Medal.hpp"

#include <array>

namespace tarvik {

namespace {
// Indexed by the enum's value: the names must stay in Medal's order.
constexpr std::array kNames{std::string_view("None"), std::string_view("Bronze"), std::string_view("Silver"),
                            std::string_view("Gold")};
} // namespace

std::string_view medalName(Medal medal) { return kNames[static_cast<std::size_t>(medal)]; }

std::optional<Medal> parseMedal(std::string_view text) {
  for (std::size_t i = 0; i < kNames.size(); ++i) {
    if (kNames[i] == text) {
      return static_cast<Medal>(i);
    }
  }
  return std::nullopt;
}

double medalTime(Medal medal, double author) {
  switch (medal) {
  case Medal::Gold: return author + kGoldMargin;
  case Medal::Silver: return author + kSilverMargin;
  case Medal::Bronze: return author + kBronzeMargin;
  case Medal::None: break;
  }
  return 0.0;
}

// Tries the strictest limit first: with an author time of 60 s, 65 s misses Gold's 62 but meets
// Silver's 66.
Medal medalFor(double time, double author) {
  for (const Medal medal : {Medal::Gold, Medal::Silver, Medal::Bronze}) {
    if (time <= medalTime(medal, author)) {
      return medal;
    }
  }
  return Medal::None;
}

std::optional<Medal> nextMedal(Medal medal) {
  if (medal == Medal::Gold) {
    return std::nullopt;
  }
  return static_cast<Medal>(static_cast<int>(medal) + 1);
}

} // namespace tarvik
