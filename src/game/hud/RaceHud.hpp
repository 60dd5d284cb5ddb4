#pragma once
// The race's lines of the heads-up that the bitmap clock cannot show: the
// best time under the clock, the split at a checkpoint against the best run,
// and the panel at the finish. Drawn with Dear ImGui behind its windows,
// whether the developer UI is shown or not.

#include <cstdint>
#include <optional>
#include <string>

#include "game/race/Medal.hpp"
#include "game/race/FinishCheck.hpp"

#include <glm/vec4.hpp>

namespace tarvik {

class Race;

struct RaceHudContent {
  std::optional<std::string> best; ///< "Best 01:13:41" under the clock
  struct Split {
    std::string text; ///< "-1.10"
    glm::vec4 colour{1.0f};
  };
  std::optional<Split> split;
  struct Finish {
    std::string time;  ///< "Finished in 01:13:41"
    std::string best;  ///< "New best time!" or "Best 01:10:02"
    std::string medal; ///< "Gold medal", "No medal"; empty without an author time
    std::string next;  ///< "Next: Silver at 01:18:70", "Author time 01:12:70"
  };
  std::optional<Finish> finish;
  std::optional<std::string> banner; ///< "Replay" at the top while a replay plays
};

/// What the heads-up shows for a race at simulated time `now` (nanoseconds),
/// on a course whose author time (seconds) is `author` when known.
/// `check` is what is known of the finish's place among the course's runs.
RaceHudContent raceHudContent(const Race& race, int64_t now, FinishCheck check, std::optional<double> author = {});

/// Draws it into the current Dear ImGui frame.
void drawRaceHud(const RaceHudContent& content);

} // namespace tarvik
