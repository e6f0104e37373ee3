// The spooler side of printing: the queues of the CUPS server this process talks to (the
// one CUPS_SERVER or the client configuration names), their media data, and submitting a
// finished PDF.
#pragma once

#include <string>
#include <vector>

#include "host/printing/PageSetup.h"

namespace korva::host::cups {

/// One queue as the server lists it.
struct TQueue {
  std::string Name;
  bool IsDefault = false;
};

/// The server's queues in its order; empty when no server answers.
std::vector<TQueue> Queues();

/// Paper, unprintable margins and resolution of a queue's default media. FallbackDpi is
/// used only when the queue reports no resolution. Raises EPrinter when the server does
/// not know the queue.
TPageSetup QueueSetup(const std::string& Queue, int FallbackDpi);

/// Hands File (a PDF) to Queue as one job named Title, printed on the given media.
/// Returns the job id; raises EPrinter with the spooler's message on failure.
int Submit(const std::string& Queue, const std::string& File, const std::string& Title,
           const std::string& Media);

} // namespace korva::host::cups
