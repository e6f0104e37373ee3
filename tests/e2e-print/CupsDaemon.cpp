#include "tests/e2e-print/CupsDaemon.h"

#include "tests/printing/PrintTestSupport.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

namespace fs = std::filesystem;

namespace korva::e2e {

using korva::test::RunProgram;

namespace {

void WriteFile(const fs::path& Path, const std::string& Text) {
  std::ofstream out(Path);
  out << Text;
}

// The scheduler accepts everything from this machine: it listens only on a socket in a
// folder of ours, and the test is its only client.
const char* const kCupsdConf = R"(LogLevel debug
WebInterface No
Browsing No
DefaultAuthType None
<Location />
  Order allow,deny
  Allow all
</Location>
<Location /admin>
  Order allow,deny
  Allow all
</Location>
<Policy default>
  <Limit All>
    Order deny,allow
  </Limit>
</Policy>
)";

} // namespace

bool CupsDaemon::Available(std::string& Why) {
  for (const char* tool : {"/usr/sbin/cupsd", "/usr/sbin/lpadmin", "/usr/lib/cups/backend/cups-pdf",
                           "/usr/share/ppd/cups-pdf/CUPS-PDF_opt.ppd", "/usr/bin/pdftoppm"}) {
    if (!fs::exists(tool)) {
      Why = std::string("missing ") + tool +
            " (install cups, printer-driver-cups-pdf, poppler-utils)";
      return false;
    }
  }
  if (geteuid() != 0) {
    Why = "the cups-pdf backend writes its files only when the scheduler runs as root";
    return false;
  }
  return true;
}

CupsDaemon::CupsDaemon() {
  std::string pattern = (fs::temp_directory_path() / "korva-cupsd-XXXXXX").string();
  if (!mkdtemp(pattern.data())) return;
  FDir = pattern;
  fs::path dir(FDir);
  FSocket = (dir / "cups.sock").string();
  for (const char* sub : {"conf", "spool", "tmp", "cache", "state", "log"})
    fs::create_directory(dir / sub);
  // Filters run as the unprivileged lp user: they must reach the folder and write
  // their temporary files.
  fs::permissions(dir, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                           fs::perms::others_read | fs::perms::others_exec);
  fs::permissions(dir / "tmp", fs::perms::all | fs::perms::sticky_bit);
  for (const char* f : {"raw.convs", "raw.types"}) {
    std::error_code ec;
    fs::copy_file(fs::path("/etc/cups") / f, dir / "conf" / f, ec);
  }
  WriteFile(dir / "conf" / "cupsd.conf", std::string(kCupsdConf) + "Listen " + FSocket + "\n");
  WriteFile(dir / "conf" / "cups-files.conf",
            "ServerRoot " + (dir / "conf").string() + "\nRequestRoot " + (dir / "spool").string() +
                "\nTempDir " + (dir / "tmp").string() + "\nCacheDir " + (dir / "cache").string() +
                "\nStateDir " + (dir / "state").string() + "\nAccessLog " +
                (dir / "log/access_log").string() + "\nErrorLog " +
                (dir / "log/error_log").string() + "\nPageLog " + (dir / "log/page_log").string() +
                "\nSandboxing Relaxed\n");
}

CupsDaemon::~CupsDaemon() {
  if (FPid > 0) {
    // cupsd takes a second or two to stop; one that hangs is killed rather than left to
    // hold the test until its time limit.
    kill(FPid, SIGTERM);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    int status = 0;
    while (waitpid(FPid, &status, WNOHANG) == 0) {
      if (std::chrono::steady_clock::now() > deadline) {
        kill(FPid, SIGKILL);
        waitpid(FPid, &status, 0);
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
  }
  if (!FDir.empty()) {
    std::error_code ec;
    fs::remove_all(FDir, ec);
  }
}

bool CupsDaemon::Start(std::string& Error) {
  if (FDir.empty()) {
    Error = "could not create a temporary folder";
    return false;
  }
  fs::path dir(FDir);
  std::string conf = (dir / "conf/cupsd.conf").string();
  std::string files = (dir / "conf/cups-files.conf").string();
  std::string out = (dir / "log/cupsd.out").string();
  const pid_t parent = getpid();
  pid_t pid = fork();
  if (pid < 0) {
    Error = "fork failed";
    return false;
  }
  if (pid == 0) {
    // A test that dies without running the destructor takes its scheduler with it.
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    if (getppid() != parent) _exit(1);
    int fd = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd >= 0) {
      dup2(fd, 1);
      dup2(fd, 2);
      close(fd);
    }
    execl("/usr/sbin/cupsd", "cupsd", "-f", "-c", conf.c_str(), "-s", files.c_str(),
          static_cast<char*>(nullptr));
    _exit(127);
  }
  FPid = pid;
  setenv("CUPS_SERVER", FSocket.c_str(), 1);
  // A loaded machine can be slow to start it: wait by the clock, not by a count of tries.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (std::chrono::steady_clock::now() < deadline) {
    int status = 0;
    if (waitpid(FPid, &status, WNOHANG) == FPid) {
      FPid = -1;
      Error = "cupsd exited at start:\n" + ErrorLog();
      return false;
    }
    std::string answer;
    if (fs::exists(FSocket) && RunProgram({"lpstat", "-h", FSocket, "-r"}, answer) == 0 &&
        answer.find("is running") != std::string::npos)
      return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  Error = "cupsd did not answer within 30 s:\n" + ErrorLog();
  return false;
}

bool CupsDaemon::Admin(const std::vector<std::string>& Args, std::string& Error) {
  std::vector<std::string> argv{"lpadmin", "-h", FSocket};
  argv.insert(argv.end(), Args.begin(), Args.end());
  if (RunProgram(argv, Error) == 0) return true;
  Error = "lpadmin failed: " + Error;
  return false;
}

std::string CupsDaemon::ErrorLog() const {
  std::ifstream in(fs::path(FDir) / "log/error_log");
  std::stringstream s;
  s << in.rdbuf();
  std::ifstream out(fs::path(FDir) / "log/cupsd.out");
  s << out.rdbuf();
  std::string text = s.str();
  // The tail is what explains a failure; the whole debug log would drown it.
  return text.size() > 6000 ? text.substr(text.size() - 6000) : text;
}

} // namespace korva::e2e
