// The randomised model test of the data server. Each case runs a share of the seeds;
// a failure names the seed and the command that runs it again.
//
// Settings (environment):
//   KORVA_MODEL_SEEDS  number of seeds (default 64), spread over the shards below
//   KORVA_MODEL_OPS    operations per seed (default 3200)
//   KORVA_MODEL_SEED   run only this seed (in the shard it falls to)
//   KORVA_MODEL_TRACE  1: print every operation of the run
// The long run of 10 million operations (the eight shards in parallel):
//   KORVA_MODEL_SEEDS=1000 KORVA_MODEL_OPS=10000 ctest --test-dir build -R ModelRun -j8
#include "tests/model/ModelWorld.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace korva::model {
namespace {

constexpr int Shards = 8;

long long EnvNumber(const char* Name, long long Default) {
  const char* v = std::getenv(Name);
  return v && *v ? std::atoll(v) : Default;
}

class ModelRun : public ::testing::TestWithParam<int> {};

TEST_P(ModelRun, RandomOperationsKeepTheServerConsistent) {
  const int shard = GetParam();
  const long long ops = EnvNumber("KORVA_MODEL_OPS", 3200);
  const long long only = EnvNumber("KORVA_MODEL_SEED", -1);
  const long long seeds = EnvNumber("KORVA_MODEL_SEEDS", 64);
  long long total = 0;
  for (long long seed = 1; seed <= (only >= 0 ? only : seeds); ++seed) {
    if (only >= 0 && seed != only) continue;
    if (seed % Shards != shard) continue;
    TRunSettings settings;
    settings.Seed = static_cast<std::uint32_t>(seed);
    settings.Operations = ops;
    settings.Trace = EnvNumber("KORVA_MODEL_TRACE", 0) != 0;
    std::string failure = RunSeed(settings);
    ASSERT_TRUE(failure.empty()) << failure;
    total += ops;
  }
  RecordProperty("operations", std::to_string(total));
}

INSTANTIATE_TEST_SUITE_P(Shard, ModelRun, ::testing::Range(0, Shards));

} // namespace
} // namespace korva::model
