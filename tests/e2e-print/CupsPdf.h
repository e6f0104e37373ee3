// What the end-to-end tests need of a cups-pdf queue on the private scheduler: waiting
// for a job and finding the PDF it wrote.
#pragma once

#include "host/printing/Printer.h"
#include "print/KORVAPrinter.h"
#include "tests/e2e-print/CupsDaemon.h"

#include <cups/cups.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

namespace korva::e2e {

/// Starts Daemon and adds a cups-pdf queue named Queue that keeps the pages' text (without
/// pdftocairo as its renderer cups-pdf turns every page into a picture). False with the
/// reason in Error.
inline bool StartWithPdfQueue(CupsDaemon& Daemon, const std::string& Queue, std::string& Error) {
  return Daemon.Start(Error) &&
         Daemon.Admin({"-p", Queue, "-E", "-v", "cups-pdf:/", "-P",
                       "/usr/share/ppd/cups-pdf/CUPS-PDF_opt.ppd"},
                      Error) &&
         Daemon.Admin({"-p", Queue, "-o", "pdftops-renderer-default=pdftocairo"}, Error);
}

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

/// Prints Document on Queue, which the process printer has selected, waits for the job
/// and moves the PDF cups-pdf wrote for it (found by Mark, the file-name form of the
/// document's title) to Path.
inline ::testing::AssertionResult PrintThroughQueue(TKORVAPrinter& Document,
                                                    const CupsDaemon& Daemon,
                                                    const std::string& Queue,
                                                    const std::string& Mark,
                                                    const std::string& Path) {
  const std::uintmax_t logged = CupsPdfLogSize(Queue);
  Document.Print();
  const int job = host::Printer().LastJobId();
  if (job <= 0) return ::testing::AssertionFailure() << "no job was submitted";
  if (WaitForJob(Queue, job) != IPP_JSTATE_COMPLETED)
    return ::testing::AssertionFailure() << "job " << job << " did not complete\n"
                                         << Daemon.ErrorLog();
  const std::string pdf = PdfWrittenSince(Queue, logged, Mark);
  if (pdf.empty()) return ::testing::AssertionFailure() << "cups-pdf logged no output file";
  if (!std::filesystem::exists(pdf)) return ::testing::AssertionFailure() << "no file " << pdf;
  std::filesystem::copy_file(pdf, Path, std::filesystem::copy_options::overwrite_existing);
  std::filesystem::remove(pdf); // the spooler's copy is ours to clean up
  return ::testing::AssertionSuccess();
}

} // namespace korva::e2e
