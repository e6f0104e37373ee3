// The clinic's working day of the days-day example: eight resources in three teams and
// about seventy appointments, on a server of its own, and the look the example gives a
// grid showing it. Shared by the example and by the tests that print the day.
//
// Only forward declarations here, so that this header goes with the korva headers as an
// application includes them (<korva/...>) and as the library's own tests do.
#pragma once

#include <memory>
#include <string>
#include <vector>

namespace korva {
class TKORVAServer;
class TKORVADays;
} // namespace korva

namespace example {

/// The face every text of the example is drawn in, by path, so that pictures are the same
/// on every machine.
inline constexpr const char* FontFile = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
/// 2024-03-11, the day shown.
inline constexpr int Monday = 45362;

/// The server with the day's appointments (loaded when a view asks for a schedule) and
/// the image lists of their pictures. Create after the host's backend, free before it.
class TClinicDay {
public:
  TClinicDay();
  ~TClinicDay();
  TClinicDay(const TClinicDay&) = delete;
  TClinicDay& operator=(const TClinicDay&) = delete;

  korva::TKORVAServer* Server() const;
  /// The eight resource names, in column order.
  static std::vector<std::string> ResourceNames();
  /// Makes Grid (already on a shown form) W x H pixels and shows the day on it: the look,
  /// the grouping by team, one column per resource, 07:00 to 19:00 in view.
  void ShowOn(korva::TKORVADays& Grid, int W, int H) const;

private:
  struct TImpl;
  std::unique_ptr<TImpl> F;
};

} // namespace example
