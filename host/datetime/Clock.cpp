#include "host/datetime/Clock.h"

#include <chrono>
#include <ctime>

namespace korva::host {

namespace {

class TSystemClock : public TClock {
public:
  std::uint32_t TickCount() const override {
    using namespace std::chrono;
    auto ms = duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
    return static_cast<std::uint32_t>(ms);
  }
  TDateTime Now() const override {
    // The coarse clock (advancing with the system tick, a few milliseconds) is read in a
    // fraction of the time of the precise one, and is as fine as a desktop's own clock.
    timespec ts{};
    clock_gettime(CLOCK_REALTIME_COARSE, &ts);
    std::time_t t = ts.tv_sec;
    long long ms = ts.tv_nsec / 1000000;
    // The local date and time of day change only with the second, and converting through
    // the time zone rules costs far more than reading the clock: convert once a second
    // (callers such as a server creating thousands of appointments read it in a loop).
    thread_local std::time_t lastSecond = -1;
    thread_local double lastDay = 0, lastSecs = 0;
    if (t != lastSecond) {
      lastDay = LocalDay(t, lastSecs);
      lastSecond = t;
    }
    return lastDay + (lastSecs + ms / 1000.0) / 86400.0;
  }

private:
  // Days since 1899-12-30 of the local calendar date of t; Secs := its whole seconds of
  // the local time of day.
  static double LocalDay(std::time_t t, double& Secs) {
    std::tm local{};
    localtime_r(&t, &local);
    int y = local.tm_year + 1900, m = local.tm_mon + 1, d = local.tm_mday;
    // Days from civil (proleptic Gregorian), relative to 1970-01-01.
    y -= m <= 2;
    long long era = (y >= 0 ? y : y - 399) / 400;
    long long yoe = y - era * 400;
    long long doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    long long doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    long long days1970 = era * 146097 + doe - 719468;
    Secs = local.tm_hour * 3600.0 + local.tm_min * 60.0 + local.tm_sec;
    return static_cast<double>(days1970 + 25569);
  }
};

TSystemClock& SystemClock() {
  static TSystemClock clock;
  return clock;
}

TClock* gClock = nullptr;

} // namespace

TClock& Clock() { return gClock ? *gClock : SystemClock(); }

void SetClock(TClock* Value) { gClock = Value; }

} // namespace korva::host
