/*
 * Builds test paths from environment variables, read afresh at each call, with the working
 * directory as the base when a variable is unset.
 */
#include "tests/graphics/TestPaths.h"

#include <cstdlib>
#include <filesystem>

namespace korva::test {

std::string SourcePath(const std::string& Relative) {
  const char* dir = std::getenv("KORVA_SOURCE_DIR");
  return std::string(dir ? dir : ".") + "/" + Relative;
}

std::string TestOutPath(const std::string& FileName) {
  const char* dir = std::getenv("KORVA_TEST_OUT");
  const std::filesystem::path out = std::string(dir ? dir : "test-out") + "/graphics";
  // Does nothing when the folder already exists.
  std::filesystem::create_directories(out);
  return (out / FileName).string();
}

} // namespace korva::test
