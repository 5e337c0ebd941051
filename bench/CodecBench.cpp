// Throughput of the codecs on the sizes they meet: skins of a few MiB through
// the Blowfish construction, game packages through MD5FileHex (which must
// hash in fixed blocks, so memory stays flat whatever the file size).
#include "crypto/BlowfishConstruction.h"
#include "crypto/MD5.h"
#include "launch/Xxtea.h"

#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

// The buffer is built before the loop, so only the encryption is timed. Each pass counts the
// plaintext length, whatever size the cipher output has.
void BlowfishEncrypt(benchmark::State& state) {
    const auto key =
        crypto::BlowfishKey::fromPassword(QStringLiteral("5DD3D158-7EC9-43C8-85DA-ABD3DA959E83"));
    const QByteArray plain(state.range(0), 'p');
    for (auto _ : state)
        benchmark::DoNotOptimize(crypto::blowfishEncrypt(plain, *key));
    state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BlowfishEncrypt)->Arg(764)->Arg(1 << 20);

void BlowfishDecrypt(benchmark::State& state) {
    const auto key =
        crypto::BlowfishKey::fromPassword(QStringLiteral("5DD3D158-7EC9-43C8-85DA-ABD3DA959E83"));
    // The cipher text is made once outside the loop, which keeps encryption out of the timing. The
    // byte count below is again the plaintext length, so both directions can be compared directly.
    const QByteArray cipher = crypto::blowfishEncrypt(QByteArray(state.range(0), 'p'), *key);
    for (auto _ : state)
        benchmark::DoNotOptimize(crypto::blowfishDecrypt(cipher, *key));
    state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BlowfishDecrypt)->Arg(1 << 20);

void Xxtea(benchmark::State& state) {
    const QByteArray json(state.range(0), 'j');
    for (auto _ : state)
        benchmark::DoNotOptimize(launch::XxteaEncrypt(json, "HsUnbh05TE"));
    state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(Xxtea)->Arg(1024);

// Writes the sample file first and hashes it by path in the loop, so each pass includes the file
// reading as well as the digest.
void MD5File(benchmark::State& state) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("package.bin"));
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    const QByteArray chunk(1 << 20, 'm');
    for (int i = 0; i < state.range(0); ++i)
        file.write(chunk);
    file.close();
    for (auto _ : state)
        benchmark::DoNotOptimize(crypto::MD5FileHex(path));
    // The argument counts chunks, not bytes: 64 chunks of 1048576 bytes make 67108864 bytes for
    // each pass.
    state.SetBytesProcessed(state.iterations() * state.range(0) * chunk.size());
}
BENCHMARK(MD5File)->Arg(64)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
