#include <benchmark/benchmark.h>
#include <muParser.h>

#include "database/db_channel.h"
#include "formula/calcul.h"
#include "platform/virtual_clock.h"

namespace zelbus {
namespace {

// The example conversion of a raw value in tenths, through the whole channel protocol:
// variables loaded, script run, s and r read back.
void ChannelConversion(benchmark::State& state) {
  VirtualClock clock;
  TDBChannel channel;
  channel.RawToDisp = "r:=x/10; s:=string(r)|\" kn\"; END.";
  const ConversionContext context{clock, DisplayUnits{}, 1036};
  std::uint16_t raw = 0;
  for (auto _ : state) {
    channel.RawToReal(raw++, context);
    benchmark::DoNotOptimize(channel.DisplayText.data());
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(ChannelConversion);

// The same expression through our calculator and through muparser, for the ratio between them.
constexpr const char* kExpression = "1+2*3-4/5";

void ExpressionCalcul(benchmark::State& state) {
  VirtualClock clock;
  TCalcul calcul(clock);
  std::string result;
  for (auto _ : state) {
    calcul.Formula = kExpression;
    calcul.Calculate(result);
    benchmark::DoNotOptimize(result.data());
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(ExpressionCalcul);

void ExpressionMuparser(benchmark::State& state) {
  mu::Parser parser;
  parser.SetExpr(kExpression);
  for (auto _ : state) benchmark::DoNotOptimize(parser.Eval());
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(ExpressionMuparser);

}  // namespace
}  // namespace zelbus
