#pragma once
// What is known of a finish's place among the course's runs while its proof
// runs beside the game and once it is back.

namespace tarvik {

enum class FinishCheck {
  None,     ///< no finish since the start
  Checking, ///< its replay is being run to prove it
  NewBest,  ///< proven and kept as the course's best
  NotBest,  ///< no faster than the best run
  Refused,  ///< its replay did not prove it: not kept
};

} // namespace tarvik
