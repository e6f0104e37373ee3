// A temporary folder per test, with small helpers to put files in it and read them back.
#pragma once

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace korva::test {

class TTempFolder {
public:
  TTempFolder() {
    const char* out = std::getenv("KORVA_TEST_OUT");
    std::filesystem::path base = out && *out ? std::filesystem::path(out) : "/tmp";
    std::filesystem::create_directories(base);
    std::string pattern = (base / "korva-XXXXXX").string();
    if (!mkdtemp(pattern.data())) std::abort();
    Root = pattern;
  }
  ~TTempFolder() {
    std::error_code ec;
    std::filesystem::remove_all(Root, ec);
  }
  TTempFolder(const TTempFolder&) = delete;
  TTempFolder& operator=(const TTempFolder&) = delete;

  /// Writes a file below the folder, creating its folders.
  std::filesystem::path Put(const std::string& rel, const std::string& bytes) const {
    std::filesystem::path p = Root / rel;
    std::filesystem::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << bytes;
    return p;
  }
  /// Reads a file below the folder; "<missing>" when it does not exist.
  std::string Get(const std::string& rel) const {
    std::filesystem::path p = Root / rel;
    if (!std::filesystem::exists(p)) return "<missing>";
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  bool Exists(const std::string& rel) const { return std::filesystem::exists(Root / rel); }
  /// Clears every write bit: the file is read-only also for root.
  void MakeReadOnly(const std::string& rel) const { ::chmod((Root / rel).c_str(), 0444); }
  /// The names of the entries of a folder below the root, sorted.
  std::string List(const std::string& rel) const {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(Root / rel))
      names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    std::string out;
    for (const auto& n : names) out += (out.empty() ? "" : " ") + n;
    return out;
  }

  std::filesystem::path Root;
};

} // namespace korva::test
