// What the benchmarks share to build their workloads.
#pragma once

#include <cstdint>
#include <string>

namespace korva::bench {

/// The workload generator of the benchmark notes: a 32-bit linear congruential generator
/// with seed 42, each draw a double in [0, 1).
class TLcg {
public:
  double Draw() {
    FSeed = FSeed * 1103515245u + 12345u;
    return FSeed / 4294967296.0;
  }

private:
  std::uint32_t FSeed = 42;
};

/// Text followed by a number (built in two steps: g++ 12 warns falsely about the one-line
/// concatenation).
inline std::string Cat(const char* Text, int Number) {
  std::string out = Text;
  out += std::to_string(Number);
  return out;
}

} // namespace korva::bench
