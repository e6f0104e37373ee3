// A private CUPS scheduler for end-to-end printing tests: its own configuration, spool,
// logs and socket in a temporary folder, so nothing of the machine's own printing setup
// is read or changed. It is stopped (by its process id) when the object is destroyed.
#pragma once

#include <string>
#include <vector>

namespace korva::e2e {

class CupsDaemon {
public:
  /// Creates the folder and writes the configuration; the scheduler starts in `Start`.
  CupsDaemon();
  /// Stops the scheduler this object started and removes its folder.
  ~CupsDaemon();
  CupsDaemon(const CupsDaemon&) = delete;
  CupsDaemon& operator=(const CupsDaemon&) = delete;

  /// Whether this machine can run the test at all (cupsd, lpadmin and the cups-pdf backend
  /// present, running as root, which the cups-pdf backend needs to write its files). On
  /// false, Why says what is missing.
  static bool Available(std::string& Why);

  /// Starts cupsd in the foreground as a child process and waits until it answers. Points
  /// this process's libcups (CUPS_SERVER) at its socket. Returns false with a reason in
  /// Error when it does not come up.
  bool Start(std::string& Error);

  /// Runs lpadmin against this scheduler with the given arguments; false with its output
  /// in Error when it fails.
  bool Admin(const std::vector<std::string>& Args, std::string& Error);

  /// The socket the scheduler listens on (the value of CUPS_SERVER).
  const std::string& Socket() const { return FSocket; }
  /// The scheduler's own error log, for failure messages.
  std::string ErrorLog() const;

private:
  std::string FDir;
  std::string FSocket;
  int FPid = -1;
};

} // namespace korva::e2e
