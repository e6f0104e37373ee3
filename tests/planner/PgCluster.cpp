#include "tests/planner/PgCluster.h"

#include <libpq-fe.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <grp.h>
#include <netinet/in.h>
#include <pwd.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <random>
#include <stdexcept>
#include <thread>

namespace planner::test {

namespace fs = std::filesystem;

namespace {

const std::string Bin = "/usr/lib/postgresql/15/bin/";

/// A port nobody listens on now (the kernel's choice).
int FreePort() {
  const int s = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof a;
  if (s < 0 || ::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
      ::getsockname(s, reinterpret_cast<sockaddr*>(&a), &len) != 0)
    throw std::runtime_error("no free port on 127.0.0.1");
  ::close(s);
  return ntohs(a.sin_port);
}

std::string MadeUpPassword() {
  std::random_device rd;
  const char* digits = "abcdefghijkmnpqrstuvwxyz23456789";
  std::string p;
  for (int i = 0; i < 24; ++i) p += digits[rd() % 32];
  return p;
}

/// The unprivileged user the server runs as: nobody for root, else whoever runs the tests.
bool RunAsNobody(uid_t& Uid, gid_t& Gid) {
  if (::geteuid() != 0) return false;
  const passwd* pw = ::getpwnam("nobody");
  if (!pw) throw std::runtime_error("the tests run as root and there is no user nobody");
  Uid = pw->pw_uid;
  Gid = pw->pw_gid;
  return true;
}

} // namespace

TPgCluster& TPgCluster::Shared() {
  static TPgCluster cluster;
  return cluster;
}

TPgCluster::TPgCluster() {
  char tmpl[] = "/tmp/korva-pg-XXXXXX";
  if (!::mkdtemp(tmpl)) throw std::runtime_error("no temporary folder");
  FDir = tmpl;
  FPassword = MadeUpPassword();
  { std::ofstream(FDir + "/pw") << FPassword << "\n"; }
  uid_t uid = 0;
  gid_t gid = 0;
  if (RunAsNobody(uid, gid)) {
    if (::chown(FDir.c_str(), uid, gid) != 0 || ::chown((FDir + "/pw").c_str(), uid, gid) != 0)
      throw std::runtime_error("cannot hand " + FDir + " to nobody");
  }
  const std::string data = FDir + "/data", pwfile = "--pwfile=" + FDir + "/pw",
                    user = "--username=" + FUser, initdb = Bin + "initdb";
  const char* argv[] = {initdb.c_str(),    "-D",
                        data.c_str(),      user.c_str(),
                        pwfile.c_str(),    "--auth=scram-sha-256",
                        "--encoding=UTF8", "--locale=C",
                        "--no-sync",       nullptr};
  const pid_t init = Spawn(argv);
  int status = 0;
  ::waitpid(init, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
    throw std::runtime_error("initdb failed:\n" + Log());
  // Another program may take the free port before the server binds it: then another one.
  for (int attempt = 0;; ++attempt) {
    FPort = FreePort();
    try {
      Start();
      return;
    } catch (const std::runtime_error&) {
      Stop();
      if (attempt == 2) throw;
    }
  }
}

TPgCluster::~TPgCluster() {
  Stop();
  std::error_code ec;
  fs::remove_all(FDir, ec);
}

pid_t TPgCluster::Spawn(const char* const* Argv) const {
  uid_t uid = 0;
  gid_t gid = 0;
  const bool drop = RunAsNobody(uid, gid);
  const std::string log = FDir + "/log";
  const pid_t pid = ::fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    const int fd = ::open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    if (fd >= 0) {
      if (drop && ::fchown(fd, uid, gid) != 0) _exit(126);
      ::dup2(fd, 1);
      ::dup2(fd, 2);
    }
    if (drop && (::setgroups(0, nullptr) != 0 || ::setgid(gid) != 0 || ::setuid(uid) != 0))
      _exit(126);
    // Set after the change of user, which clears it: the server ends with the tests.
    ::prctl(PR_SET_PDEATHSIG, SIGINT);
    ::setenv("HOME", FDir.c_str(), 1);
    ::execv(Argv[0], const_cast<char* const*>(Argv));
    _exit(127);
  }
  return pid;
}

std::string TPgCluster::Log() const {
  std::ifstream in(FDir + "/log");
  return {std::istreambuf_iterator<char>(in), {}};
}

void TPgCluster::Start() {
  if (FPid > 0) return;
  const std::string postgres = Bin + "postgres", data = FDir + "/data",
                    port = std::to_string(FPort);
  // fsync off: a test's data need not survive the machine; a fast shutdown still writes it.
  const char* argv[] = {postgres.c_str(), "-D", data.c_str(), "-k", FDir.c_str(), "-h",
                        "127.0.0.1",      "-p", port.c_str(), "-c", "fsync=off",  nullptr};
  FPid = Spawn(argv);
  const std::string ping = "host=127.0.0.1 port=" + port + " dbname=postgres connect_timeout=2";
  // Waits for the server to accept connections (it answers "starting up" meanwhile).
  for (int i = 0; i < 600; ++i) {
    if (PQping(ping.c_str()) == PQPING_OK) return;
    int status = 0;
    if (::waitpid(FPid, &status, WNOHANG) == FPid) {
      FPid = -1;
      throw std::runtime_error("the PostgreSQL server ended at once:\n" + Log());
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  throw std::runtime_error("the PostgreSQL server does not answer:\n" + Log());
}

void TPgCluster::Stop() {
  if (FPid <= 0) return;
  ::kill(FPid, SIGINT); // fast shutdown
  int status = 0;
  ::waitpid(FPid, &status, 0);
  FPid = -1;
}

std::string TPgCluster::Url(const std::string& Database, bool WithPassword) const {
  return "postgresql://" + FUser + (WithPassword ? ":" + FPassword : std::string()) +
         "@127.0.0.1:" + std::to_string(FPort) + "/" + Database;
}

std::string TPgCluster::CreateDatabase(const std::string& Name) const {
  std::unique_ptr<PGconn, void (*)(PGconn*)> c(PQconnectdb(Url("postgres").c_str()), PQfinish);
  if (PQstatus(c.get()) != CONNECTION_OK)
    throw std::runtime_error(std::string("cannot connect: ") + PQerrorMessage(c.get()));
  // A name is an identifier, not a value: quoted by libpq, as parameters cannot hold it.
  char* quoted = PQescapeIdentifier(c.get(), Name.c_str(), Name.size());
  const std::string sql = std::string("CREATE DATABASE ") + quoted;
  PQfreemem(quoted);
  PGresult* r = PQexec(c.get(), sql.c_str());
  const bool ok = PQresultStatus(r) == PGRES_COMMAND_OK;
  const std::string why = PQresultErrorMessage(r);
  PQclear(r);
  if (!ok) throw std::runtime_error("CREATE DATABASE " + Name + ": " + why);
  return Url(Name);
}

} // namespace planner::test
