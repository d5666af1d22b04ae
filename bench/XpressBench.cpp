// Output throughput of the LZ77+Huffman decoder on 64 KiB chunks, as a
// compressed backup holds them: page-like data (records of text and numbers
// between runs of zeros, compressing about as real backups do) and data that
// hardly compresses (mostly literals, the slow path).

#include <benchmark/benchmark.h>

#include <random>
#include <string>
#include <vector>

#include "backup/XpressHuffman.h"
#include "testing/XpressHuffmanEncoder.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
constexpr std::size_t kChunk = 65536;

// 8 KiB pages: a 96-byte header, rows of names, numbers and dates, free
// space, and a slot array at the end.
Bytes pageLike(std::size_t size) {
  const char* names[] = {"Alfreds Futterkiste",       "Ana Trujillo",      "Berglunds snabbkop", "Blondel pere et fils",
                         "Bolido Comidas preparadas", "Chop-suey Chinese", "Du monde entier"};
  std::mt19937 rng(5);
  Bytes b;
  while (b.size() < size) {
    Bytes page(8192, 0);
    for (std::size_t i = 0; i < 96; ++i) page[i] = static_cast<std::uint8_t>(rng());
    std::size_t at = 96;
    const std::size_t used = 2000 + rng() % 5000;
    while (at + 80 < used) {
      page[at] = 0x30;
      for (int i = 0; i < 12; ++i) page[at + 4 + i] = static_cast<std::uint8_t>(rng() % 10 == 0 ? rng() : i);
      const std::string name = names[rng() % 7];
      std::copy(name.begin(), name.end(), page.begin() + static_cast<long>(at + 20));
      at += 20 + name.size() + rng() % 8;
    }
    b.insert(b.end(), page.begin(), page.end());
  }
  b.resize(size);
  return b;
}

Bytes noisy(std::size_t size) {
  std::mt19937 rng(9);
  Bytes b(size);
  for (auto& v : b) v = static_cast<std::uint8_t>(rng() % 64);
  return b;
}

void decodeChunks(benchmark::State& state, const Bytes& data) {
  std::vector<Bytes> chunks;
  std::size_t packedTotal = 0;
  for (std::size_t at = 0; at < data.size(); at += kChunk) {
    chunks.push_back(synth::XpressHuffmanEncoder::encode(std::span(data).subspan(at, kChunk)));
    packedTotal += chunks.back().size();
  }
  Bytes out(kChunk);
  for (auto _ : state) {
    for (const Bytes& c : chunks) {
      const auto n = XpressHuffman::decode(c, out);
      if (!n) state.SkipWithError("a chunk did not decode");
      benchmark::DoNotOptimize(out.data());
    }
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * data.size()));
  state.counters["ratio"] = static_cast<double>(data.size()) / static_cast<double>(packedTotal);
}

void BM_DecodePageLike(benchmark::State& state) {
  static const Bytes data = pageLike(16 << 20);
  decodeChunks(state, data);
}
BENCHMARK(BM_DecodePageLike)->Unit(benchmark::kMillisecond);

void BM_DecodeLiteralHeavy(benchmark::State& state) {
  static const Bytes data = noisy(8 << 20);
  decodeChunks(state, data);
}
BENCHMARK(BM_DecodeLiteralHeavy)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
