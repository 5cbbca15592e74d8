// url_bench: how long parsing a URL and asking is_app_url take, next to GLib's
// and curl's URL parsers on the same inputs in the same run.
//
// Two input sets: every input of the URL conformance data with its base, and
// the application URLs of app_urls.cpp. Each figure is CPU time per URL in
// the fastest of several repetitions: the machines this runs on are shared,
// and the fastest repetition is the one least disturbed by other work. The
// summary at the end gives the ratios velmora/peer (below 1 means we are
// faster) and the allocation counts, taken from the repetition with the most.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "bench/url/alloc_counter.hpp"
#include "bench/url/app_urls.hpp"
#include "bench/url/peers.hpp"
#include "bench/url/url_cases.hpp"
#include "policy/origin.hpp"
#include "url/url.hpp"

namespace {

using velmora::bench::CurlUrlPtr;
using velmora::bench::GUriPtr;
using velmora::url::Url;

// Every benchmark is registered with this count, which takes precedence over
// --benchmark_repetitions. From two up, the library hands over aggregates; with one, ReportRuns
// uses the plain run.
constexpr int REPETITIONS = 7;

// One input set, with its bases parsed in advance by each parser, so the
// measured loop does exactly one parse per input. A parser that rejects a base
// parses the input on its own, as its user would have to.
struct InputSet {
  struct Input {
    std::string text;
    std::optional<std::size_t> base;  // index into the base vectors
  };

  std::string name;
  std::vector<Input> inputs;
  // The three base vectors run in parallel: slot i holds the same base text as read by each
  // parser, and a rejected base keeps its slot as an empty value so the indexes stay aligned.
  std::vector<std::optional<Url>> velmora_bases;
  std::vector<GUriPtr> glib_bases;
  std::vector<CurlUrlPtr> curl_bases;
  // Can be shorter than inputs, so is_app_url figures are divided by this size and parse figures
  // by the size of inputs.
  std::vector<Url> records;  // what our parser made of the inputs it accepted

  // Returns null both when the input has no base and when our parser rejected the base. The
  // pointer aims into velmora_bases, so it holds only while that vector does not grow.
  [[nodiscard]] const Url* velmora_base(const Input& in) const {
    if (!in.base || !velmora_bases[*in.base]) return nullptr;
    return &*velmora_bases[*in.base];
  }
  [[nodiscard]] GUri* glib_base(const Input& in) const { return in.base ? glib_bases[*in.base].get() : nullptr; }
  [[nodiscard]] CURLU* curl_base(const Input& in) const { return in.base ? curl_bases[*in.base].get() : nullptr; }
};

InputSet make_set(std::string name, const std::vector<velmora::bench::UrlCase>& cases) {
  InputSet set;
  set.name = std::move(name);
  std::map<std::string, std::size_t> base_index;
  for (const auto& c : cases) {
    InputSet::Input in{.text = c.input, .base = std::nullopt};
    if (c.base) {
      // Equal base texts share one slot. The size is taken before the insertion, so a new base
      // gets the next free index: bases A, B, A give 0, 1, 0, and only the first two are parsed.
      auto [it, added] = base_index.try_emplace(*c.base, base_index.size());
      if (added) {
        auto parsed = velmora::url::parse(*c.base);
        set.velmora_bases.push_back(parsed ? std::optional<Url>(std::move(*parsed)) : std::nullopt);
        set.glib_bases.push_back(velmora::bench::glib_parse(c.base->c_str(), nullptr));
        set.curl_bases.push_back(velmora::bench::curl_parse(c.base->c_str(), nullptr));
      }
      in.base = it->second;
    }
    set.inputs.push_back(std::move(in));
  }
  for (const auto& in : set.inputs) {
    // Parses outside any timing, with the same base choice as the benchmarks, to collect the
    // records is_app_url is measured on. Rejected inputs leave no entry.
    if (auto parsed = velmora::url::parse(in.text, set.velmora_base(in))) set.records.push_back(std::move(*parsed));
  }
  return set;
}

// How many inputs of a set each parser accepts; failing is usually cheaper
// than succeeding, so the ratios are read together with these counts.
struct Accepted {
  std::size_t velmora = 0, glib = 0, curl = 0;
};

Accepted count_accepted(const InputSet& set) {
  Accepted a;
  for (const auto& in : set.inputs) {
    a.velmora += velmora::url::parse(in.text, set.velmora_base(in)).has_value() ? 1 : 0;
    a.glib += velmora::bench::glib_parse(in.text.c_str(), set.glib_base(in)) ? 1 : 0;
    a.curl += velmora::bench::curl_parse(in.text.c_str(), set.curl_base(in)) ? 1 : 0;
  }
  return a;
}

// Reports throughput per item rather than per pass: one iteration covers the whole set, so 1000
// iterations over 50 inputs count as 50,000 items.
void finish(benchmark::State& state, std::size_t per_iteration) {
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(per_iteration));
}

void bench_velmora(benchmark::State& state, const InputSet& set) {
  // Read before the loop so that only the growth during it counts. Over 10 iterations of 4 inputs,
  // a growth of 80 gives 80 / 40 = 2 allocations per URL.
  std::uint64_t before = velmora::bench::allocation_count();
  for (auto _ : state) {
    for (const auto& in : set.inputs) {
      // The result dies at the end of each pass, so the time covers releasing the record as well
      // as parsing it; the two peer loops do the same.
      auto parsed = velmora::url::parse(in.text, set.velmora_base(in));
      benchmark::DoNotOptimize(parsed);
    }
  }
  double calls = static_cast<double>(state.iterations()) * static_cast<double>(set.inputs.size());
  state.counters["allocs/url"] = static_cast<double>(velmora::bench::allocation_count() - before) / calls;
  finish(state, set.inputs.size());
}

void bench_glib(benchmark::State& state, const InputSet& set) {
  for (auto _ : state) {
    for (const auto& in : set.inputs) {
      auto parsed = velmora::bench::glib_parse(in.text.c_str(), set.glib_base(in));
      benchmark::DoNotOptimize(parsed);
    }
  }
  finish(state, set.inputs.size());
}

void bench_curl(benchmark::State& state, const InputSet& set) {
  for (auto _ : state) {
    for (const auto& in : set.inputs) {
      // With a base, curl_parse copies the base handle first, so that copy is part of curl's
      // measured time.
      auto parsed = velmora::bench::curl_parse(in.text.c_str(), set.curl_base(in));
      benchmark::DoNotOptimize(parsed);
    }
  }
  finish(state, set.inputs.size());
}

void bench_is_app_url(benchmark::State& state, const InputSet& set) {
  std::uint64_t before = velmora::bench::allocation_count();
  for (auto _ : state) {
    // Walks records parsed before the run, so neither parsing nor building a Url falls inside the
    // timing.
    for (const Url& record : set.records) {
      bool app = velmora::policy::is_app_url(record);
      benchmark::DoNotOptimize(app);
    }
  }
  double calls = static_cast<double>(state.iterations()) * static_cast<double>(set.records.size());
  state.counters["allocs/call"] = static_cast<double>(velmora::bench::allocation_count() - before) / calls;
  finish(state, set.records.size());
}

// Prints the usual console table and keeps, per benchmark, the fastest
// repetition's CPU time per iteration and the largest counters for the summary.
class SummaryReporter : public benchmark::ConsoleReporter {
 public:
  // Colour only on a terminal, so a saved report reads cleanly.
  SummaryReporter() : ConsoleReporter(isatty(fileno(stdout)) != 0 ? OO_ColorTabular : OO_Tabular) {}

  // With several repetitions this is filled from two aggregates, the time from min and the
  // counters from max, so the two can describe different repetitions.
  struct Figure {
    double ns_per_iteration = 0;
    std::map<std::string, double> counters;
  };

  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      if (run.error_occurred) continue;
      // With a single repetition the library computes no aggregates, so the plain run stands for
      // both the fastest and the largest. Otherwise only the aggregates named min and max, added
      // in main, are used.
      bool single = run.run_type == Run::RT_Iteration && run.repetitions <= 1;
      bool fastest = single || (run.run_type == Run::RT_Aggregate && run.aggregate_name == "min");
      bool largest = single || (run.run_type == Run::RT_Aggregate && run.aggregate_name == "max");
      // The key is the full registered name, such as parse/app/glib, which print_summary builds
      // again to look the figure up.
      Figure& f = figures_[run.run_name.function_name];
      // The library keeps accumulated time in seconds, whatever unit the table shows, and scales
      // an aggregate's time to its own iteration count, so this division holds for plain runs and
      // aggregates alike. A quotient of 0.00005 becomes 50,000 ns.
      if (fastest) f.ns_per_iteration = run.cpu_accumulated_time / static_cast<double>(run.iterations) * 1e9;
      if (largest) {
        for (const auto& [key, counter] : run.counters) f.counters[key] = counter.value;
      }
    }
  }

  // Null when no figure was recorded, for example when --benchmark_filter left the benchmark out.
  [[nodiscard]] const Figure* find(const std::string& name) const {
    auto it = figures_.find(name);
    return it == figures_.end() ? nullptr : &it->second;
  }

 private:
  std::map<std::string, Figure> figures_;
};

void print_summary(const SummaryReporter& reporter, const std::vector<InputSet>& sets,
                   const std::vector<Accepted>& accepted) {
  // One iteration parses the whole set: 50,000 ns over 100 inputs is 500 ns per URL. A missing
  // figure or an empty set gives no value, which cell prints as a dash.
  auto per_url = [&](const std::string& name, std::size_t n) -> std::optional<double> {
    const auto* f = reporter.find(name);
    if (f == nullptr || n == 0) return std::nullopt;
    return f->ns_per_iteration / static_cast<double>(n);
  };
  auto cell = [](std::optional<double> v) {
    char buf[32];
    if (v) std::snprintf(buf, sizeof buf, "%9.1f", *v);
    else std::snprintf(buf, sizeof buf, "%9s", "-");
    return std::string(buf);
  };
  auto ratio = [](std::optional<double> a, std::optional<double> b) -> std::optional<double> {
    if (!a || !b || *b == 0) return std::nullopt;
    return *a / *b;
  };
  auto ratio_cell = [](std::optional<double> v) {
    char buf[32];
    if (v) std::snprintf(buf, sizeof buf, "%12.2f", *v);
    else std::snprintf(buf, sizeof buf, "%12s", "-");
    return std::string(buf);
  };

  std::printf("\nURL parsing: CPU ns per URL, fastest of %d repetitions\n", REPETITIONS);
  std::printf("%-5s %5s %9s %9s %9s %12s %12s %10s  %s\n", "set", "urls", "velmora", "glib", "curl",
              "velmora/glib", "velmora/curl", "allocs/url", "accepted velmora/glib/curl");
  bool app_not_slower = true;
  for (std::size_t i = 0; i < sets.size(); ++i) {
    const InputSet& set = sets[i];
    std::size_t n = set.inputs.size();
    auto ours = per_url("parse/" + set.name + "/velmora", n);
    auto glib = per_url("parse/" + set.name + "/glib", n);
    auto curl = per_url("parse/" + set.name + "/curl", n);
    const auto* f = reporter.find("parse/" + set.name + "/velmora");
    double allocs = f != nullptr && f->counters.contains("allocs/url") ? f->counters.at("allocs/url") : 0;
    std::printf("%-5s %5zu %s %s %s %s %s %10.1f  %zu/%zu/%zu\n", set.name.c_str(), n, cell(ours).c_str(),
                cell(glib).c_str(), cell(curl).c_str(), ratio_cell(ratio(ours, glib)).c_str(),
                ratio_cell(ratio(ours, curl)).c_str(), allocs, accepted[i].velmora, accepted[i].glib,
                accepted[i].curl);
    if (set.name == "app") {
      auto rg = ratio(ours, glib), rc = ratio(ours, curl);
      // A missing ratio counts as a miss. With 300 ns for ours, 400 for GLib and 250 for curl, the
      // ratios are 0.75 and 1.2, and the target is not met because both must be at most 1.
      app_not_slower = rg && rc && *rg <= 1.0 && *rc <= 1.0;
    }
  }

  std::printf("\nis_app_url: CPU ns per call, fastest of %d repetitions\n", REPETITIONS);
  bool predicate_ok = true;
  for (const InputSet& set : sets) {
    const auto* f = reporter.find("is_app_url/" + set.name);
    if (f == nullptr || set.records.empty()) continue;
    double ns = f->ns_per_iteration / static_cast<double>(set.records.size());
    double allocs = f->counters.contains("allocs/call") ? f->counters.at("allocs/call") : 0;
    std::printf("%-5s %5zu records %9.2f ns/call %6.2f allocations/call\n", set.name.c_str(), set.records.size(), ns,
                allocs);
    // One set at or over the time limit, or with any allocation, fails the target for the whole
    // run.
    predicate_ok = predicate_ok && ns < 5.0 && allocs == 0.0;
  }

  std::printf("\ntargets: is_app_url < 5 ns with 0 allocations: %s; app set parsing no slower than GLib and curl: %s\n",
              predicate_ok ? "met" : "NOT met", app_not_slower ? "met" : "NOT met");
}

}  // namespace

int main(int argc, char** argv) {
  // Takes the --benchmark_* flags it knows out of argv, so it has to come before the loop below,
  // which refuses everything but --testdata.
  benchmark::Initialize(&argc, argv);
  std::filesystem::path testdata = VELMORA_BENCH_TESTDATA;
  for (int i = 1; i < argc; ++i) {
    std::string_view arg = argv[i];
    if (arg.starts_with("--testdata=")) {
      testdata = arg.substr(std::string_view("--testdata=").size());
    } else {
      std::fprintf(stderr, "url_bench: unknown argument '%s' (besides the --benchmark_* flags, only --testdata=DIR)\n",
                   argv[i]);
      return 2;
    }
  }

  auto conformance = velmora::bench::read_url_cases(testdata / "wpt-url" / "urltestdata.json");
  if (!conformance) {
    std::fprintf(stderr, "url_bench: %s\n", conformance.error().c_str());
    return 1;
  }
  std::vector<velmora::bench::UrlCase> app;
  for (std::string_view u : velmora::bench::app_urls()) app.push_back({.input = std::string(u), .base = std::nullopt});

  // The benchmarks hold references to the elements of this vector, so it must be complete before
  // the first registration and must outlive RunSpecifiedBenchmarks.
  std::vector<InputSet> sets;
  sets.push_back(make_set("wpt", *conformance));
  sets.push_back(make_set("app", app));
  std::vector<Accepted> accepted;
  for (const InputSet& set : sets) accepted.push_back(count_accepted(set));

  for (const InputSet& set : sets) {
    auto configure = [](benchmark::internal::Benchmark* b) {
      b->Unit(benchmark::kMicrosecond)->Repetitions(REPETITIONS)->ReportAggregatesOnly(true);
      // ReportRuns looks for these two statistics by name, so the names must match there. Each
      // function gets one value per repetition, so the vector it dereferences into is not empty.
      b->ComputeStatistics("min", [](const std::vector<double>& v) { return *std::ranges::min_element(v); });
      b->ComputeStatistics("max", [](const std::vector<double>& v) { return *std::ranges::max_element(v); });
    };
    configure(benchmark::RegisterBenchmark(("parse/" + set.name + "/velmora").c_str(), bench_velmora, std::cref(set)));
    configure(benchmark::RegisterBenchmark(("parse/" + set.name + "/glib").c_str(), bench_glib, std::cref(set)));
    configure(benchmark::RegisterBenchmark(("parse/" + set.name + "/curl").c_str(), bench_curl, std::cref(set)));
    configure(benchmark::RegisterBenchmark(("is_app_url/" + set.name).c_str(), bench_is_app_url, std::cref(set)));
  }

  SummaryReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  // The targets are only printed: the program ends with 0 whether they are met or not.
  print_summary(reporter, sets, accepted);
  benchmark::Shutdown();
  return 0;
}
