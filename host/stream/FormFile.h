// Saving components to form files and loading them back: the calls applications use.
//
//   SaveComponentToFile(*Server1, "server.kfm");
//   ...
//   LoadComponentFromFile(*Server1, "server.kfm");             // into an existing component
//   auto server = CreateComponentFromFile("server.kfm");       // or a new one
//
// The classes involved must have published-property tables (ClassInfo.h); event handlers
// named in a file must be registered in `Handlers()` or in the options' registry.
#pragma once

#include "host/core/Component.h"
#include "host/stream/Filer.h"
#include "host/stream/Reader.h"

#include <memory>
#include <string>
#include <string_view>

namespace korva::host {

/// The form text of C, the named components it owns and theirs.
std::string SaveComponentToString(const TComponent& C);
/// Writes the form text of C to FileName. The file is replaced only once the whole text
/// is written, so a failure leaves an earlier file as it was. Raises EFilerError.
void SaveComponentToFile(const TComponent& C, const std::string& FileName);

/// Reads form text into C (see TReader::ReadInto). Raises EReadError for bad input.
void LoadComponentFromString(TComponent& C, std::string_view Text, TReadOptions Options = {});
/// Reads a form file into C. Raises EFilerError when the file cannot be read.
void LoadComponentFromFile(TComponent& C, const std::string& FileName, TReadOptions Options = {});

/// Creates the component a form text describes (see TReader::ReadNew).
std::unique_ptr<TComponent> CreateComponentFromString(std::string_view Text,
                                                      TReadOptions Options = {});
std::unique_ptr<TComponent> CreateComponentFromFile(const std::string& FileName,
                                                    TReadOptions Options = {});

} // namespace korva::host
