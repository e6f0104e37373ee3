// A PostgreSQL server of a test's own: a cluster made with initdb in a temporary folder,
// run on 127.0.0.1 at a free port by an unprivileged user (nobody, when the tests run as
// root), with a password made up for the run. It is stopped by its process id and its
// folder removed when the object goes; should the test program die first, the server is
// told to shut down as well.
#pragma once

#include <string>
#include <sys/types.h>

namespace planner::test {

class TPgCluster {
public:
  /// Makes the cluster and starts its server; raises std::runtime_error (with the server's
  /// log) when it cannot.
  TPgCluster();
  ~TPgCluster();
  TPgCluster(const TPgCluster&) = delete;
  TPgCluster& operator=(const TPgCluster&) = delete;

  /// The one cluster of this test program, started on first use.
  static TPgCluster& Shared();

  /// Stops the server (a fast shutdown: connections are dropped) and waits for it.
  void Stop();
  /// Starts the server again on the same folder and port, and waits until it answers.
  void Start();
  bool Running() const { return FPid > 0; }

  /// Creates a database (of the cluster's user) and returns its connection string.
  std::string CreateDatabase(const std::string& Name) const;
  /// A postgresql:// connection string to Database, with the password unless told not to.
  std::string Url(const std::string& Database, bool WithPassword = true) const;
  const std::string& User() const { return FUser; }
  const std::string& Password() const { return FPassword; }
  int Port() const { return FPort; }
  /// The temporary folder (the cluster is in data/ below it).
  const std::string& Folder() const { return FDir; }

private:
  /// Runs Argv as the unprivileged user, output to the log; returns its process id.
  pid_t Spawn(const char* const* Argv) const;
  std::string Log() const;
  std::string FDir, FUser = "korva", FPassword;
  int FPort = 0;
  pid_t FPid = -1;
};

} // namespace planner::test
