// The exception class of the print framework and its fixed messages.
#pragma once

#include "host/core/Exception.h"

namespace korva {

/// Raised by the printers and their page layouts with one of the fixed messages below
/// (the height messages carry the rejected value).
class EKORVAPrinterError : public host::Exception {
public:
  using host::Exception::Exception;

  static constexpr const char* DocExists =
      "Could not create a document because a document already exists";
  static constexpr const char* NoDocToFinish =
      "Could not finish document because no document has been created";
  static constexpr const char* NoDocDateTime =
      "Could not retrieve the document's date and time because the document has not been finished";
  static constexpr const char* PagesInaccessible =
      "Document pages are inaccessible until the document has been finished";
  static constexpr const char* NoDocPageCount =
      "Could not retrieve page count because document does not exist";
  static constexpr const char* PrintUnfinished = "Only a finished document can be printed";
  static constexpr const char* NoPages = "There are no pages to print";
  static constexpr const char* SaveUnfinished = "Document must be Finished to save to file";
  static constexpr const char* PropertyLocked =
      "This property cannot be changed if a document exists";
  static constexpr const char* LayoutNoPrinter =
      "Could not create TKORVAPrinterPageLayout because aKORVAPrinter must be assigned";
};

} // namespace korva
