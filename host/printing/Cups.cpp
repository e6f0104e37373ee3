/*
 * Lists the spooler's queues, reads one queue's default media and resolution into a validated page
 * setup, and submits a finished file as a job. The three calls are independent: each asks libcups
 * afresh and keeps nothing for the next, so a queue that was listed can be gone when its setup is
 * read. Trouble with a chosen queue or job is raised as EPrinter.
 */
#include "host/printing/Cups_p.h"

#include <cups/cups.h>

#include <memory>

namespace korva::host::cups {

namespace {

// The destination list of libcups, released on every exit.
struct TDests {
  cups_dest_t* Items = nullptr;
  int Count = 0;
  TDests() { Count = cupsGetDests2(CUPS_HTTP_DEFAULT, &Items); }
  ~TDests() { cupsFreeDests(Count, Items); }
  TDests(const TDests&) = delete;
  TDests& operator=(const TDests&) = delete;
};

// Reads the last error libcups recorded, so call it straight after the failing call, before
// another request replaces the text.
std::string LastError() {
  const char* text = cupsLastErrorString();
  return text && *text ? text : "unknown spooler error";
}

} // namespace

std::vector<TQueue> Queues() {
  TDests dests;
  std::vector<TQueue> result;
  for (int i = 0; i < dests.Count; ++i) {
    // Instances ("queue/instance") are saved option sets of a queue, not printers.
    if (dests.Items[i].instance) continue;
    result.push_back({dests.Items[i].name, dests.Items[i].is_default != 0});
  }
  return result;
}

TPageSetup QueueSetup(const std::string& Queue, int FallbackDpi) {
  TDests dests;
  // The null instance selects the plain queue. The result points into the list held by dests,
  // which must stay alive while dest is used.
  cups_dest_t* dest = cupsGetDest(Queue.c_str(), nullptr, dests.Count, dests.Items);
  if (!dest) throw EPrinter("Printer selected is not valid");
  std::unique_ptr<cups_dinfo_t, decltype(&cupsFreeDestInfo)> info(
      cupsCopyDestInfo(CUPS_HTTP_DEFAULT, dest), &cupsFreeDestInfo);
  if (!info) throw EPrinter("Cannot read the media of printer " + Queue + ": " + LastError());
  cups_size_t size{};
  if (!cupsGetDestMediaDefault(CUPS_HTTP_DEFAULT, dest, info.get(), 0, &size))
    throw EPrinter("Printer " + Queue + " reports no default media: " + LastError());
  TPageSetup setup;
  setup.Paper = {size.media, size.width, size.length};
  setup.Margins = {size.left, size.top, size.right, size.bottom};
  setup.DpiX = setup.DpiY = FallbackDpi;
  if (ipp_attribute_t* res =
          cupsFindDestDefault(CUPS_HTTP_DEFAULT, dest, info.get(), "printer-resolution")) {
    ipp_res_t units = IPP_RES_PER_INCH;
    int y = 0;
    int x = ippGetResolution(res, 0, &y, &units);
    if (units == IPP_RES_PER_CM) {
      // Dots per centimetre become dots per inch, rounded: 118 gives 299.72, stored as 300.
      x = static_cast<int>(x * 2.54 + 0.5);
      y = static_cast<int>(y * 2.54 + 0.5);
    }
    // A resolution that is not positive in both directions is ignored and the fallback stays.
    if (x > 0 && y > 0) {
      setup.DpiX = x;
      setup.DpiY = y;
    }
  }
  setup.Validate();
  return setup;
}

int Submit(const std::string& Queue, const std::string& File, const std::string& Title,
           const std::string& Media) {
  cups_option_t* options = nullptr;
  int count = 0;
  if (!Media.empty()) count = cupsAddOption("media", Media.c_str(), count, &options);
  // The document already has the queue's page size: ask the spooler not to scale it.
  count = cupsAddOption("print-scaling", "none", count, &options);
  int job =
      cupsPrintFile2(CUPS_HTTP_DEFAULT, Queue.c_str(), File.c_str(), Title.c_str(), count, options);
  cupsFreeOptions(count, options);
  if (job <= 0) throw EPrinter("Printer " + Queue + " did not accept the job: " + LastError());
  return job;
}

} // namespace korva::host::cups
