// The schedule names of an appointment. Private to the server library.
#pragma once

#include <algorithm>
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

namespace korva::detail {

/// Names in their order. Most appointments carry one name: it is kept in place, so a new
/// appointment's first name costs no allocation of its own.
class TNameList {
public:
  std::size_t size() const { return FCount; }
  bool empty() const { return FCount == 0; }
  const std::string& operator[](std::size_t Index) const {
    return Index == 0 ? FFirst : (*FRest)[Index - 1];
  }
  void push_back(const std::string& Name) {
    if (FCount == 0) {
      FFirst = Name;
    } else {
      if (!FRest) FRest = std::make_unique<std::vector<std::string>>();
      FRest->push_back(Name);
    }
    ++FCount;
  }
  void clear() {
    FFirst.clear();
    FRest.reset();
    FCount = 0;
  }
  TNameList& operator=(const std::vector<std::string>& Names) {
    clear();
    for (const std::string& name : Names) push_back(name);
    return *this;
  }
  /// Removes every name for which Pred is true, keeping the order of the rest.
  template <typename P> void EraseIf(P Pred) {
    std::vector<std::string> names = ToVector();
    names.erase(std::remove_if(names.begin(), names.end(), Pred), names.end());
    *this = names;
  }
  std::vector<std::string> ToVector() const {
    std::vector<std::string> out;
    out.reserve(FCount);
    for (std::size_t i = 0; i < FCount; ++i) out.push_back((*this)[i]);
    return out;
  }

private:
  std::string FFirst;
  std::unique_ptr<std::vector<std::string>> FRest; // the names after the first
  std::size_t FCount = 0;
};

} // namespace korva::detail
