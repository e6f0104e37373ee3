// What the end-to-end tests need of a cups-pdf queue on the private scheduler: waiting
// for a job and finding the PDF it wrote.
#pragma once

#include <cups/cups.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

namespace korva::e2e {

/// The state of a job on Queue, polled until it is done (or 90 s pass: the queue's
/// filters and ghostscript are slow on a loaded machine).
inline ipp_jstate_t WaitForJob(const std::string& Queue, int JobId) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(90);
  while (std::chrono::steady_clock::now() < deadline) {
    cups_job_t* jobs = nullptr;
    int n = cupsGetJobs2(CUPS_HTTP_DEFAULT, &jobs, Queue.c_str(), 0, CUPS_WHICHJOBS_ALL);
    ipp_jstate_t state = IPP_JSTATE_PENDING;
    for (int j = 0; j < n; ++j)
      if (jobs[j].id == JobId) state = jobs[j].state;
    cupsFreeJobs(n, jobs);
    if (state >= IPP_JSTATE_STOPPED) return state;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return IPP_JSTATE_PENDING;
}

/// The log cups-pdf keeps for Queue (its path is fixed by cups-pdf's configuration).
inline std::string CupsPdfLog(const std::string& Queue) {
  return "/var/log/cups/cups-pdf-" + Queue + "_log";
}

/// The log's size now, 0 while there is none: what a later search starts after.
inline std::uintmax_t CupsPdfLogSize(const std::string& Queue) {
  std::error_code ec;
  const std::uintmax_t size = std::filesystem::file_size(CupsPdfLog(Queue), ec);
  return ec ? 0 : size;
}

/// cups-pdf names each file it wrote in its log ("file mode set for user output: PATH",
/// the name made from the job's title); the log outlives the scheduler and may be shared
/// with another run, so only lines added after Offset that carry Title's mark count.
inline std::string PdfWrittenSince(const std::string& Queue, std::uintmax_t Offset,
                                   const std::string& Mark) {
  std::ifstream log(CupsPdfLog(Queue));
  // A log rotated in the meantime starts again from its beginning.
  if (CupsPdfLogSize(Queue) >= Offset) log.seekg(static_cast<std::streamoff>(Offset));
  std::string line, found;
  const std::string key = "user output: ";
  while (std::getline(log, line)) {
    auto at = line.find(key);
    if (at != std::string::npos && line.find(Mark, at) != std::string::npos)
      found = line.substr(at + key.size());
  }
  while (!found.empty() && (found.back() == '\r' || found.back() == ' ')) found.pop_back();
  return found;
}

} // namespace korva::e2e
