#include "host/sys/SafeFile.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace korva::host {

namespace fs = std::filesystem;

namespace {

std::string Reason(const fs::path& file, const char* what) {
  return file.string() + ": " + what + ": " + std::strerror(errno);
}

bool WriteAll(int fd, const std::string& bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    done += static_cast<std::size_t>(n);
  }
  return true;
}

} // namespace

bool ReadWholeFile(const fs::path& file, std::string& bytes, std::string& error) {
  int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    error = Reason(file, "cannot open");
    return false;
  }
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    error = file.string() + ": not a regular file";
    ::close(fd);
    return false;
  }
  std::string data;
  char buf[65536];
  for (;;) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0) {
      if (errno == EINTR) continue;
      error = Reason(file, "cannot read");
      ::close(fd);
      return false;
    }
    if (n == 0) break;
    data.append(buf, static_cast<std::size_t>(n));
  }
  ::close(fd);
  bytes = std::move(data);
  return true;
}

bool WriteFileAtomic(const fs::path& file, const std::string& bytes, std::string& error,
                     int* lockFd) {
  std::error_code ec;
  fs::path target = file;
  if (fs::is_symlink(target, ec)) {
    target = fs::canonical(file, ec);
    if (ec) {
      error = file.string() + ": cannot follow the link: " + ec.message();
      return false;
    }
  }
  mode_t mode = 0644;
  struct stat st {};
  const bool existed = ::stat(target.c_str(), &st) == 0;
  if (existed) {
    if (!S_ISREG(st.st_mode)) {
      error = target.string() + ": not a regular file";
      return false;
    }
    if ((st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) {
      error = target.string() + ": the file is read-only";
      return false;
    }
    mode = st.st_mode & 07777;
  }
  fs::path folder = target.parent_path();
  std::string pattern = (folder.empty() ? fs::path(".") : folder).string() + "/." +
                        target.filename().string() + ".tmp-XXXXXX";
  // Not passed on to programs started later: a lock moves into this descriptor.
  int fd = ::mkostemp(pattern.data(), O_CLOEXEC);
  if (fd < 0) {
    error = Reason(target, "cannot create a temporary file beside it");
    return false;
  }
  // The new file would be the caller's: an administrator installing for a user hands it
  // back to the old file's owner, so that the user can still change it. Only an
  // administrator may do so (EPERM for others, whose file stays their own).
  bool ok = (!existed || ::fchown(fd, st.st_uid, st.st_gid) == 0 || errno == EPERM) &&
            ::fchmod(fd, mode) == 0 && WriteAll(fd, bytes) && ::fsync(fd) == 0;
  if (!ok) error = Reason(target, "cannot write");
  // A locked file stays open: the lock passes to the new file before anyone can open it
  // by the name (it is written and flushed, so closing it later reports nothing new).
  if (ok && lockFd && ::flock(fd, LOCK_EX) != 0) {
    ok = false;
    error = Reason(target, "cannot lock");
  }
  const bool keepOpen = ok && lockFd;
  if (!keepOpen && ::close(fd) != 0 && ok) {
    ok = false;
    error = Reason(target, "cannot write");
  }
  if (ok && ::rename(pattern.c_str(), target.c_str()) != 0) {
    ok = false;
    error = Reason(target, "cannot replace");
  }
  if (!ok) {
    if (keepOpen) ::close(fd);
    ::unlink(pattern.c_str());
    return false;
  }
  if (lockFd) {
    UnlockFile(*lockFd);
    *lockFd = fd;
  }
  // Make the rename itself durable.
  int dir = ::open((folder.empty() ? fs::path(".") : folder).c_str(), O_RDONLY | O_DIRECTORY);
  if (dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
  return true;
}

int LockFileExclusive(const fs::path& file, std::string& error) {
  for (;;) {
    // Not blocking on open: a pipe by that name must not hang the caller.
    int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
      error = Reason(file, "cannot open");
      return -1;
    }
    struct stat held {};
    if (::fstat(fd, &held) != 0 || !S_ISREG(held.st_mode)) {
      error = file.string() + ": not a regular file";
      ::close(fd);
      return -1;
    }
    int rc;
    while ((rc = ::flock(fd, LOCK_EX)) != 0 && errno == EINTR) {
    }
    if (rc != 0) {
      error = Reason(file, "cannot lock");
      ::close(fd);
      return -1;
    }
    // The holder we waited for may have replaced the file: then lock the new one.
    struct stat now {};
    if (::fstat(fd, &held) == 0 && ::stat(file.c_str(), &now) == 0 && now.st_dev == held.st_dev &&
        now.st_ino == held.st_ino)
      return fd;
    ::close(fd);
  }
}

void UnlockFile(int fd) {
  if (fd >= 0) ::close(fd);
}

bool DeleteFileChecked(const fs::path& file, std::string& error) {
  struct stat st {};
  if (::lstat(file.c_str(), &st) != 0) {
    error = Reason(file, "cannot delete");
    return false;
  }
  if (S_ISDIR(st.st_mode)) {
    error = file.string() + ": is a folder";
    return false;
  }
  if (!S_ISLNK(st.st_mode) && (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) {
    error = file.string() + ": the file is read-only";
    return false;
  }
  if (::unlink(file.c_str()) != 0) {
    error = Reason(file, "cannot delete");
    return false;
  }
  return true;
}

} // namespace korva::host
