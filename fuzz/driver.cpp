// Stand-in for libFuzzer where clang is not used: replays every file of a corpus folder,
// then feeds seeded mutations of them (bit flips, truncations, duplicated and random byte
// runs) for a bounded number of rounds. Usage: fuzz_NAME DIR [--rounds N] [--seed S]
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes ReadFile(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void Run(const Bytes& b) { LLVMFuzzerTestOneInput(b.empty() ? nullptr : b.data(), b.size()); }

Bytes Mutate(Bytes b, std::mt19937& rng) {
  auto pick = [&](std::size_t n) { return n == 0 ? 0 : static_cast<std::size_t>(rng() % n); };
  int steps = 1 + static_cast<int>(rng() % 4);
  for (int s = 0; s < steps; ++s) {
    switch (rng() % 6) {
    case 0: // flip a bit
      if (!b.empty()) b[pick(b.size())] ^= static_cast<std::uint8_t>(1u << (rng() % 8));
      break;
    case 1: // truncate
      b.resize(pick(b.size() + 1));
      break;
    case 2: // set a byte to an interesting value
      if (!b.empty()) {
        static const std::uint8_t vals[] = {0, 1, 0x7f, 0x80, 0xff, '\n', '\'', '#', '"', '\\'};
        b[pick(b.size())] = vals[rng() % sizeof vals];
      }
      break;
    case 3: { // overwrite 4 bytes with a large or negative 32-bit value
      if (b.size() >= 4) {
        static const std::uint32_t vals[] = {0, 0xffffffffu, 0x7fffffffu, 0x80000000u, 0x10000u};
        std::uint32_t v = vals[rng() % 5];
        std::memcpy(&b[pick(b.size() - 3)], &v, 4);
      }
      break;
    }
    case 4: { // duplicate a run
      if (!b.empty()) {
        std::size_t at = pick(b.size()), len = 1 + pick(std::min<std::size_t>(64, b.size() - at));
        Bytes run(b.begin() + at, b.begin() + at + len);
        b.insert(b.begin() + pick(b.size() + 1), run.begin(), run.end());
      }
      break;
    }
    default: // insert random bytes
      for (std::size_t n = 1 + pick(16); n > 0; --n)
        b.insert(b.begin() + pick(b.size() + 1), static_cast<std::uint8_t>(rng()));
    }
  }
  return b;
}

} // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s CORPUS_DIR [--rounds N] [--seed S]\n", argv[0]);
    return 2;
  }
  long rounds = 0;
  unsigned seed = 1;
  for (int i = 2; i + 1 < argc; i += 2) {
    if (std::strcmp(argv[i], "--rounds") == 0) rounds = std::atol(argv[i + 1]);
    if (std::strcmp(argv[i], "--seed") == 0) seed = static_cast<unsigned>(std::atol(argv[i + 1]));
  }
  std::vector<Bytes> corpus;
  std::error_code ec;
  for (auto& entry : std::filesystem::directory_iterator(argv[1], ec))
    if (entry.is_regular_file()) corpus.push_back(ReadFile(entry.path()));
  if (corpus.empty()) corpus.emplace_back();
  for (const Bytes& b : corpus) Run(b);
  std::mt19937 rng(seed);
  for (long r = 0; r < rounds; ++r) Run(Mutate(corpus[rng() % corpus.size()], rng));
  std::printf("%zu corpus inputs and %ld mutations ran cleanly\n", corpus.size(), rounds);
  return 0;
}
