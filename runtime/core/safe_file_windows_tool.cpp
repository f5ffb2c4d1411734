// A rewrite that stops half-way for the tests to kill: safe_file_windows_tool FILE prepares a
// rewrite of FILE, says "writing" once the new contents have begun, and then waits for its end.
#include "runtime/core/safe_file.h"

#include <windows.h>

#include <cstdio>
#include <optional>
#include <vector>

namespace {

class Stalling : public rt::RewriteFilter {
 public:
  char* Room(qsizetype size) override {
    buffer_.resize(static_cast<std::size_t>(size));
    return buffer_.data();
  }
  std::optional<QByteArrayView> Take(qsizetype count) override {
    if (++pieces_ == 2) {
      std::puts("writing");
      std::fflush(stdout);
      Sleep(INFINITE);
    }
    return QByteArrayView(buffer_.data(), count);
  }
  std::optional<QByteArrayView> Finish() override { return QByteArrayView(); }

 private:
  std::vector<char> buffer_;
  int pieces_ = 0;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  Stalling filter;
  std::optional<rt::PreparedFile> prepared;
  return rt::PrepareRewrite(QString::fromLocal8Bit(argv[1]), filter, prepared) ? 1 : 0;
}
