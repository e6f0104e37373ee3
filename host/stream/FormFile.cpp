/*
 * Moves components between memory and form text, with file access as a thin layer on top. Saving
 * builds the whole text with a TWriter before a file is touched; loading reads the whole file into
 * a string and passes it to the string-based calls, which run a TReader. Failures to open, read,
 * write or rename a file are raised as EFilerError.
 */
#include "host/stream/FormFile.h"

#include "host/stream/Writer.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

namespace korva::host {

namespace {

std::string ReadFile(const std::string& FileName) {
  std::ifstream in(FileName, std::ios::binary);
  if (!in) throw EFilerError("Cannot open form file " + FileName + ": " + std::strerror(errno));
  // Read with read(), not `<< rdbuf()`: that swallows a read error (a folder opens but
  // cannot be read) and hands back empty text.
  std::string text;
  char buffer[65536];
  errno = 0;
  // The last, short block makes read() fail but still counts its bytes, so gcount() decides
  // whether to append: 70000 bytes arrive as 65536 and then 4464.
  while (in.read(buffer, sizeof buffer) || in.gcount() > 0)
    text.append(buffer, static_cast<std::size_t>(in.gcount()));
  if (in.bad()) {
    const int err = errno;
    throw EFilerError("Cannot read form file " + FileName + ": " +
                      (err ? std::strerror(err) : "read error"));
  }
  return text;
}

} // namespace

std::string SaveComponentToString(const TComponent& C) {
  return TWriter().Write(C);
}

void SaveComponentToFile(const TComponent& C, const std::string& FileName) {
  std::string text = SaveComponentToString(C);
  // Written beside the target and renamed over it: a reader never sees half a file.
  std::string temp = FileName + ".tmp";
  {
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    if (!out) throw EFilerError("Cannot create form file " + temp + ": " + std::strerror(errno));
    out << text;
    // Closing flushes what is still buffered, so the check below also catches a disk that fills up
    // at the end.
    out.close();
    if (!out) {
      std::remove(temp.c_str());
      throw EFilerError("Cannot write form file " + temp);
    }
  }
  if (std::rename(temp.c_str(), FileName.c_str()) != 0) {
    // Saved first, because remove() may overwrite errno.
    int err = errno;
    std::remove(temp.c_str());
    throw EFilerError("Cannot replace form file " + FileName + ": " + std::strerror(err));
  }
}

void LoadComponentFromString(TComponent& C, std::string_view Text, TReadOptions Options) {
  TReader(std::move(Options)).ReadInto(C, Text);
}

void LoadComponentFromFile(TComponent& C, const std::string& FileName, TReadOptions Options) {
  // The temporary string from ReadFile lives until this whole call ends, so the view taken of it
  // stays valid while reading.
  LoadComponentFromString(C, ReadFile(FileName), std::move(Options));
}

std::unique_ptr<TComponent> CreateComponentFromString(std::string_view Text, TReadOptions Options) {
  return TReader(std::move(Options)).ReadNew(Text);
}

std::unique_ptr<TComponent> CreateComponentFromFile(const std::string& FileName,
                                                    TReadOptions Options) {
  return CreateComponentFromString(ReadFile(FileName), std::move(Options));
}

} // namespace korva::host
