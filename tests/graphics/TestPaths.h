// Where the graphics tests find their inputs and put what they write. Reference pictures
// are compared with tests/support/Golden.h.
#pragma once

#include <string>

namespace korva::test {

/// A file path below KORVA_TEST_OUT (created), for pictures a test writes.
std::string TestOutPath(const std::string& FileName);

/// A path below the source tree (KORVA_SOURCE_DIR).
std::string SourcePath(const std::string& Relative);

} // namespace korva::test
