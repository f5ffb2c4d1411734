// The floor of Slidora's start with fifteen PNG files: their image data (every IDAT chunk) inflated
// once with zlib, the files on as many threads as the machine has processors, each taken in turn as
// a thread comes free. The files are read into memory first; only the inflating is timed.
//   slidora_inflate_floor FOLDER [ROUNDS]     e.g. slidora_inflate_floor /tmp/p 7  ->  floor_ms=212.4 threads=15
#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

namespace {

std::uint32_t Big32(const std::string& b, std::size_t at) {
  const auto* u = reinterpret_cast<const unsigned char*>(b.data() + at);
  return std::uint32_t{u[0]} << 24 | std::uint32_t{u[1]} << 16 | std::uint32_t{u[2]} << 8 | u[3];
}

// The zlib stream of a PNG file: its IDAT chunks' data one after another. Empty for a file that
// is not a PNG.
std::string ImageData(const std::string& png) {
  std::string data;
  if (png.compare(0, 8, "\x89PNG\r\n\x1a\n") != 0) return data;
  for (std::size_t at = 8; at + 12 <= png.size();) {
    const std::uint32_t length = Big32(png, at);
    if (length > png.size() - at - 12) break;
    if (png.compare(at + 4, 4, "IDAT") == 0) data.append(png, at + 8, length);
    at += 12 + length;
  }
  return data;
}

// Inflates the stream into a buffer that is reused, as a reader keeps only rows. False where
// zlib finds the stream damaged or cut short.
bool Inflate(const std::string& packed) {
  z_stream z{};
  if (inflateInit(&z) != Z_OK) return false;
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(packed.data()));
  z.avail_in = static_cast<uInt>(packed.size());
  std::vector<Bytef> out(256 << 10);
  int status = Z_OK;
  while (status == Z_OK) {
    z.next_out = out.data();
    z.avail_out = static_cast<uInt>(out.size());
    status = inflate(&z, Z_NO_FLUSH);
  }
  inflateEnd(&z);
  return status == Z_STREAM_END;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2 || argc > 3) {
    std::fprintf(stderr, "usage: slidora_inflate_floor FOLDER [ROUNDS]\n");
    return 2;
  }
  const int rounds = argc == 3 ? std::max(1, std::atoi(argv[2])) : 1;
  std::vector<std::string> streams;
  for (int i = 1; i <= 15; ++i) {
    const std::string path = std::string(argv[1]) + "/" + std::to_string(i) + ".bmp";
    std::ifstream file(path, std::ios::binary);
    streams.push_back(ImageData(std::string(std::istreambuf_iterator<char>(file), {})));
    if (streams.back().empty()) {
      std::fprintf(stderr, "slidora_inflate_floor: %s is no PNG\n", path.c_str());
      return 1;
    }
  }
  const unsigned threads = std::max(1u, std::thread::hardware_concurrency());
  std::vector<double> times;
  for (int round = 0; round < rounds; ++round) {
    std::atomic<std::size_t> next{0};
    std::atomic<bool> sound{true};
    const auto start = std::chrono::steady_clock::now();
    {
      std::vector<std::jthread> workers;
      for (unsigned t = 0; t < threads; ++t) {
        workers.emplace_back([&] {
          for (std::size_t i = next++; i < streams.size(); i = next++) {
            if (!Inflate(streams[i])) sound = false;
          }
        });
      }
    }
    times.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    if (!sound) {
      std::fprintf(stderr, "slidora_inflate_floor: zlib finds a file's image data damaged\n");
      return 1;
    }
  }
  std::sort(times.begin(), times.end());
  std::printf("floor_ms=%.1f threads=%u\n", times[times.size() / 2], threads);
  return 0;
}
