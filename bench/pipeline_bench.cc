// The in-memory pipeline (normalise, parse, lay out the new file) on every
// shape of input at several sizes; the complexity fit per shape shows how the
// time grows with the size.
#include <benchmark/benchmark.h>

#include <map>
#include <memory>
#include <string>
#include <utility>

#include "common/lead_bytes.h"
#include "shapes.h"
#include "table/alias_table.h"

namespace {

constexpr std::size_t kMiB = 1024 * 1024;

// Built once per shape and size: the large comment files take a while.
const std::string& OldFile(Shape shape, std::size_t size) {
  // The cache lasts the whole run and is keyed by shape and size, so each input is generated once
  // however often its benchmark runs; the returned reference stays valid because std::map never
  // moves its nodes.
  static std::map<std::pair<Shape, std::size_t>, std::string> cache;
  auto [it, added] = cache.try_emplace({shape, size});
  if (added) it->second = MakeOldFile(shape, size);
  return it->second;
}

void Convert(benchmark::State& state, Shape shape) {
  const std::size_t size = static_cast<std::size_t>(state.range(0));
  const std::string& old = OldFile(shape, size);
  // For a text shape the normalised size must equal the requested size exactly; the small file
  // ignores size and the mixes count old-file bytes, so both skip that check.
  const bool fills = shape == Shape::kSmall || SizeIsOldFileBytes(shape) ||
                     NormalisedSize(old, ShapeCodePage(shape)) == size;
  auto table = std::make_unique<CAliasTable>(CodePageLeadBytes(ShapeCodePage(shape)));
  // An input that fails to load is reported as an error for this run instead of being timed.
  if (!fills || !table->LoadBytes(old, "old"))
    state.SkipWithError("input does not load as generated");
  std::size_t newBytes = 0;
  for (auto _ : state) {
    // Each iteration reloads the table from the old bytes and then lays out the new text, so
    // parsing and layout are both timed; DoNotOptimize keeps the text from being thrown away.
    table->LoadBytes(old, "old");
    const std::string text = table->NewFormatText();
    newBytes = text.size();
    benchmark::DoNotOptimize(text.data());
  }
  // Throughput counts old-file bytes, while the complexity fit uses size, which for the text
  // shapes counts normalised bytes.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * old.size()));
  state.SetComplexityN(static_cast<int64_t>(size));
  state.counters["old_bytes"] = static_cast<double>(old.size());
  state.counters["new_bytes"] = static_cast<double>(newBytes);
  state.counters["aliases"] = static_cast<double>(table->Names().size());
}

void RegisterAll() {
  const Shape textShapes[] = {Shape::kOneLine, Shape::kManyAliases, Shape::kEscapedTokens,
                              Shape::kContinued, Shape::kCodePage932};
  for (const Shape shape : textShapes) {
    auto* bench =
        benchmark::RegisterBenchmark(std::string(ShapeName(shape)).c_str(), Convert, shape);
    // These sizes are normalised-text bytes; 31,999 is the whole text area.
    for (const int64_t size : {4000, 8000, 16000, 24000, 31999}) bench->Arg(size);
    bench->Complexity(benchmark::oN)->Unit(benchmark::kMicrosecond);
  }
  auto* comments = benchmark::RegisterBenchmark("comments", Convert, Shape::kComments);
  // The comments file and the mixes count old-file bytes, so they run at MiB sizes; the other
  // mixes stop at 64 MiB.
  for (const std::size_t mib : {1, 4, 16, 64, 256}) {
    comments->Arg(static_cast<int64_t>(mib * kMiB));
  }
  comments->Complexity(benchmark::oN)->Unit(benchmark::kMillisecond);
  for (const Shape shape : AllShapes()) {
    if (!IsMix(shape) || shape == Shape::kComments) continue;
    auto* mix = benchmark::RegisterBenchmark(std::string(ShapeName(shape)).c_str(), Convert, shape);
    for (const std::size_t mib : {1, 4, 16, 64}) mix->Arg(static_cast<int64_t>(mib * kMiB));
    mix->Complexity(benchmark::oN)->Unit(benchmark::kMillisecond);
  }
  // Arg(0) only gives the run an argument; the small file ignores its size.
  benchmark::RegisterBenchmark("small", Convert, Shape::kSmall)
      ->Arg(0)
      ->Unit(benchmark::kMicrosecond);
}

}  // namespace

int main(int argc, char** argv) {
  RegisterAll();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
