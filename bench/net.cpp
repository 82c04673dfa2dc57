// Game messages and the receive path against plain baselines in the same run:
// typed writes then reads over a whole message against the same loop on a
// raw array with memcpy; Adler-32 plus XTEA decryption in place over frames of
// 64 B, 1 KiB and 16 KiB against zlib's adler32 plus a textbook block-by-block
// XTEA; and the two XTEA loops alone.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include <zlib.h>

#include "base/stdext/string.h"
#include "net/inputmessage.h"
#include "net/outputmessage.h"
#include "net/xtea.h"

namespace {

constexpr size_t Rounds = 65520 / 15; // one u8, u16, u32 and u64 per round

// Besides the loads and stores of the raw loop, each typed field costs one
// compare-and-branch (a failing field throws with the state from before it),
// and the message pays one memmove of its bytes into the input message. With
// the read checks cut to one per round, the read loop runs as fast as the raw
// one: the gap is the branch count, not the loads, stores or positions.
void BM_MessageTypedWritesAndReads(benchmark::State& state)
{
    auto out = std::make_shared<OutputMessage>();
    auto in = std::make_shared<InputMessage>();
    for (auto _ : state) {
        out->reset();
        for (size_t i = 0; i < Rounds; ++i) {
            out->addU8(uint8_t(i));
            out->addU16(uint16_t(i));
            out->addU32(uint32_t(i));
            out->addU64(i);
        }
        in->reset();
        in->fillBuffer(out->data(), out->size());
        uint64_t sum = 0;
        for (size_t i = 0; i < Rounds; ++i)
            sum += in->getU8() + in->getU16() + in->getU32() + in->getU64();
        benchmark::DoNotOptimize(sum);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * Rounds * 15 * 2);
}

template<typename T>
void put(uint8_t* buffer, size_t& pos, T value)
{
    std::memcpy(buffer + pos, &value, sizeof(T));
    pos += sizeof(T);
}

template<typename T>
T take(const uint8_t* buffer, size_t& pos)
{
    T value;
    std::memcpy(&value, buffer + pos, sizeof(T));
    pos += sizeof(T);
    return value;
}

void BM_RawArrayWritesAndReads(benchmark::State& state)
{
    std::vector<uint8_t> buffer(65536);
    for (auto _ : state) {
        size_t pos = 8;
        for (size_t i = 0; i < Rounds; ++i) {
            put<uint8_t>(buffer.data(), pos, uint8_t(i));
            put<uint16_t>(buffer.data(), pos, uint16_t(i));
            put<uint32_t>(buffer.data(), pos, uint32_t(i));
            put<uint64_t>(buffer.data(), pos, i);
        }
        benchmark::ClobberMemory();
        pos = 8;
        uint64_t sum = 0;
        for (size_t i = 0; i < Rounds; ++i)
            sum += take<uint8_t>(buffer.data(), pos) + take<uint16_t>(buffer.data(), pos) +
                   take<uint32_t>(buffer.data(), pos) + take<uint64_t>(buffer.data(), pos);
        benchmark::DoNotOptimize(sum);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * Rounds * 15 * 2);
}

const XteaKey KEY = {0x01234567, 0x89abcdef, 0xfedcba98, 0x76543210};

void textbookDecrypt(uint8_t* data, size_t size, const XteaKey& key)
{
    for (size_t at = 0; at + 8 <= size; at += 8) {
        uint32_t v0, v1;
        std::memcpy(&v0, data + at, 4);
        std::memcpy(&v1, data + at + 4, 4);
        uint32_t sum = 0xC6EF3720;
        for (int i = 0; i < 32; ++i) {
            v1 -= (((v0 << 4) ^ (v0 >> 5)) + v0) ^ (sum + key[(sum >> 11) & 3]);
            sum -= 0x9E3779B9;
            v0 -= (((v1 << 4) ^ (v1 >> 5)) + v1) ^ (sum + key[sum & 3]);
        }
        std::memcpy(data + at, &v0, 4);
        std::memcpy(data + at + 4, &v1, 4);
    }
}

std::vector<uint8_t> frame(size_t size)
{
    std::vector<uint8_t> bytes(size);
    for (size_t i = 0; i < size; ++i)
        bytes[i] = uint8_t(i * 131 + 7);
    return bytes;
}

void BM_ReceivePath(benchmark::State& state)
{
    std::vector<uint8_t> bytes = frame(size_t(state.range(0)));
    for (auto _ : state) {
        benchmark::DoNotOptimize(stdext::adler32(bytes.data(), bytes.size()));
        xteaDecrypt(bytes.data(), bytes.size(), KEY);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * state.range(0));
}

void BM_ReceivePathBaseline(benchmark::State& state)
{
    std::vector<uint8_t> bytes = frame(size_t(state.range(0)));
    for (auto _ : state) {
        benchmark::DoNotOptimize(::adler32(1, bytes.data(), uInt(bytes.size())));
        textbookDecrypt(bytes.data(), bytes.size(), KEY);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * state.range(0));
}

void BM_XteaOurs(benchmark::State& state)
{
    std::vector<uint8_t> bytes = frame(size_t(state.range(0)));
    for (auto _ : state) {
        xteaDecrypt(bytes.data(), bytes.size(), KEY);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * state.range(0));
}

void BM_XteaTextbook(benchmark::State& state)
{
    std::vector<uint8_t> bytes = frame(size_t(state.range(0)));
    for (auto _ : state) {
        textbookDecrypt(bytes.data(), bytes.size(), KEY);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * state.range(0));
}

} // namespace

BENCHMARK(BM_MessageTypedWritesAndReads);
BENCHMARK(BM_RawArrayWritesAndReads);
BENCHMARK(BM_ReceivePath)->Arg(64)->Arg(1024)->Arg(16384);
BENCHMARK(BM_ReceivePathBaseline)->Arg(64)->Arg(1024)->Arg(16384);
BENCHMARK(BM_XteaOurs)->Arg(64)->Arg(1024)->Arg(16384);
BENCHMARK(BM_XteaTextbook)->Arg(64)->Arg(1024)->Arg(16384);
