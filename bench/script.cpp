// The script front end: one operand of each class of forms (the first and the last of the
// evaluation order, braced, text, constant, literal), with the heap allocations an evaluation
// makes counted (integer forms should make none); the checker over a program of 1,000 lines; and
// the start of the engine, which loads the programs of all 256 channels (500 lines each).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <new>
#include <string>
#include <vector>

#include "core/UChannelState.h"
#include "core/URecordingSettings.h"
#include "core/UScriptLines.h"
#include "cti/UScriptCheck.h"
#include "cti/UScriptOperand.h"
#include "cti/UScriptProgram.h"
#include "tests/support/AllocationCount.h"

using orv::test::gAllocations;

namespace {

void Operand(benchmark::State& state, const char* text) {
  orv::ClearChannelState();
  orv::SetScriptVar(7, 1, 42);
  orv::SetScriptStr(7, 1, "tekst");
  orv::SetScriptGlobalVar(42, 5);
  std::string op;
  std::int32_t i = 0;
  float f = 0;
  std::uint64_t allocations = 0;
  for (auto _ : state) {
    op = text;  // the operand's buffer is reused: a text result may grow it
    const std::uint64_t before = gAllocations.load(std::memory_order_relaxed);
    benchmark::DoNotOptimize(orv::EvalOperand(op, i, f, 7));
    allocations += gAllocations.load(std::memory_order_relaxed) - before;
  }
  state.counters["allocs"] = benchmark::Counter(static_cast<double>(allocations),
                                                benchmark::Counter::kAvgIterations);
}
BENCHMARK_CAPTURE(Operand, first_timer, "timer1");
BENCHMARK_CAPTURE(Operand, integer_var, "var1");
BENCHMARK_CAPTURE(Operand, state_is_hook, "is_hook");
BENCHMARK_CAPTURE(Operand, braced_gl_var, "gl_var{var1}");
BENCHMARK_CAPTURE(Operand, text_str, "str1");
BENCHMARK_CAPTURE(Operand, quoted, "'abc'");
BENCHMARK_CAPTURE(Operand, constant, "b_csta_transfercall");
BENCHMARK_CAPTURE(Operand, last_float_var, "float3");
BENCHMARK_CAPTURE(Operand, literal_integer, "12345");
BENCHMARK_CAPTURE(Operand, literal_number, "1.25");
BENCHMARK_CAPTURE(Operand, unknown, "nothing_like_it");

std::vector<std::string> SampleProgram(std::size_t lines) {
  static const char* const kLines[] = {
      "label=start",
      "if(var1=0)goto=start",
      "if(is_hook)if(var2>3)hook_on",
      "var1=var2",
      "str1='Hello world'",
      "gl_var{var1}=5",
      "if(str1^'12*')gosub=start",
      "sql_query: select * from t where id={var1}",
      "timer1=1000",
      "wait_timer1",
      "inc(var3,2)",
      "cti_ext_on('101')",
      "roz_nr=str1",
      "// a comment",
      "on_tapi_err",
      "restore",
  };
  std::vector<std::string> p;
  for (std::size_t i = 0; i < lines; ++i) p.emplace_back(kLines[i % std::size(kLines)]);
  return p;
}

void CheckProgram1000Lines(benchmark::State& state) {
  orv::ClearChannelState();
  const std::vector<std::string> program = SampleProgram(1000);
  for (auto _ : state) benchmark::DoNotOptimize(orv::CheckProgramLines(program, 7));
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(program.size()));
}
BENCHMARK(CheckProgram1000Lines)->Unit(benchmark::kMillisecond);

void Load256Programs(benchmark::State& state) {
  char tmpl[] = "/tmp/orv-bench-programs-XXXXXX";
  if (::mkdtemp(tmpl) == nullptr) {
    state.SkipWithError("no scratch folder");
    return;
  }
  const std::string folder = std::string(tmpl) + "/";
  orv::SetProgramsDir(folder);
  std::string text;
  for (const std::string& l : SampleProgram(500)) text += l + "\r\n";
  for (std::uint16_t ch = 1; ch <= 256; ++ch) {
    orv::SetChannelControlMode(ch, 1);
    if (FILE* f = std::fopen((folder + orv::ChannelProgramFileName(ch)).c_str(), "wb")) {
      std::fwrite(text.data(), 1, text.size(), f);
      std::fclose(f);
    }
  }
  for (auto _ : state)
    for (std::uint16_t ch = 1; ch <= 256; ++ch) orv::LoadChannelProgram(ch);
  for (std::uint16_t ch = 1; ch <= 256; ++ch) orv::FreeScriptLines(ch);
  std::filesystem::remove_all(folder);
}
BENCHMARK(Load256Programs)->Unit(benchmark::kMillisecond);

}  // namespace
