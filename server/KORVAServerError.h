// The exception class of the data server, its clients and the hint window.
#pragma once

#include "host/core/Exception.h"

namespace korva {

/// Raised by the server library with one of the fixed messages below.
class EKORVAServerError : public host::Exception {
public:
  using host::Exception::Exception;

  // The fixed messages. Several have two blanks after the first full stop, as shipped.
  static constexpr const char* ApptNoServer =
      "Could not create Appointment object.  Server not assigned";
  static constexpr const char* InvalidDates = "Invalid start and end dates";
  static constexpr const char* InvalidTimes = "Invalid start and end times";
  static constexpr const char* ServerNotifyFailed =
      "Server notification failed.  Server not assigned";
  static constexpr const char* SchedNotifyFailed =
      "Schedule notification failed.  Schedule not assigned";
  static constexpr const char* ApptNotifyFailed =
      "Appointment notification failed.  Appointment not assigned";
  static constexpr const char* ApptExists =
      "Could not create new appointment. Appointment with given ID already exists";
  static constexpr const char* InvalidTrigger = "Invalid Trigger for RefreshControls";
  static constexpr const char* RetrieveNoServer =
      "Could not retrieve schedule.  Server not assigned";
  static constexpr const char* ReleaseNoServer = "Could not release schedule.  Server not assigned";
  static constexpr const char* ImageMapNoAppt =
      "Could not create CustomImageMap.  Appointment not assigned";
};

} // namespace korva
