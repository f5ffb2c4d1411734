// Times the renaming of one drop of many files beside a plain C loop of renameat2 calls that
// gives the same files the same new names, and prints both with their ratio (and a RATIO line).
//   nadelix_bench WORK_FOLDER [FILES] [ROUNDS]
#include "renamer/rename_files.h"

#include <QByteArray>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QStringList>

#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

// A fresh folder of `count` empty files IMG_00000.JPG, ...
QStringList MakeFolder(const QString& folder, int count) {
  QDir(folder).removeRecursively();
  QDir().mkpath(folder);
  QStringList paths;
  paths.reserve(count);
  for (int i = 0; i < count; ++i) {
    const QString path = QStringLiteral("%1/IMG_%2.JPG").arg(folder).arg(i, 5, 10, QChar(u'0'));
    const int fd = ::open(QFile::encodeName(path).constData(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0644);
    if (fd < 0) {
      std::perror("open");
      std::exit(1);
    }
    ::close(fd);
    paths << path;
  }
  return paths;
}

// The baseline: the new names worked out beforehand, then one renameat2 per file.
double CLoop(const QStringList& paths) {
  std::vector<QByteArray> from, to;
  for (const QString& path : paths) {
    from.push_back(QFile::encodeName(path));
    const qsizetype slash = path.lastIndexOf(u'/');
    to.push_back(QFile::encodeName(path.left(slash + 1) + path.mid(slash + 1 + 4)));
  }
  QElapsedTimer timer;
  timer.start();
  const size_t n = from.size();
  for (size_t i = 0; i < n; ++i) {
    if (renameat2(AT_FDCWD, from[i].constData(), AT_FDCWD, to[i].constData(), RENAME_NOREPLACE) != 0) {
      std::perror("renameat2");
      std::exit(1);
    }
  }
  return timer.nsecsElapsed() / 1e6;
}

// Nadelix's drop handling with the rule "delete the first 4 characters".
double Nadelix(const QStringList& paths) {
  QElapsedTimer timer;
  timer.start();
  const auto outcomes = nadelix::RenameFiles(paths, {.cutFirst = true, .cutFirstCount = 4});
  const double ms = timer.nsecsElapsed() / 1e6;
  for (const auto& outcome : outcomes) {
    if (outcome.result != nadelix::FileOutcome::Result::Renamed) {
      std::fprintf(stderr, "not renamed: %s\n", qPrintable(outcome.path));
      std::exit(1);
    }
  }
  return ms;
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: nadelix_bench WORK_FOLDER [FILES] [ROUNDS]\n");
    return 2;
  }
  const QString work = QFile::decodeName(argv[1]);
  const int files = argc > 2 ? std::atoi(argv[2]) : 10000;
  const int rounds = argc > 3 ? std::atoi(argv[3]) : 7;
  std::vector<double> loop, nadelix;
  for (int round = 0; round < rounds; ++round) {
    // Both start from folders made the same way just before; the order alternates.
    const QStringList a = MakeFolder(work + QStringLiteral("/a"), files);
    const QStringList b = MakeFolder(work + QStringLiteral("/b"), files);
    ::sync();
    if (round % 2 == 0) {
      loop.push_back(CLoop(a));
      nadelix.push_back(Nadelix(b));
    } else {
      nadelix.push_back(Nadelix(b));
      loop.push_back(CLoop(a));
    }
  }
  QDir(work + QStringLiteral("/a")).removeRecursively();
  QDir(work + QStringLiteral("/b")).removeRecursively();
  const double c = Median(loop), n = Median(nadelix);
  std::printf("renaming %d files of one drop, median of %d rounds\n", files, rounds);
  std::printf("  C loop of renameat2 (RENAME_NOREPLACE)   %8.1f ms\n", c);
  std::printf("  Nadelix RenameFiles                      %8.1f ms\n", n);
  std::printf("  ratio Nadelix / C loop                   %8.2f   (goal: at most 1.20)\n", n / c);
  // The line scripts/bench gathers into its table (bench/ratios.py).
  std::printf("RATIO\tNadelix, renaming %d files of one drop\t%.3f\tms\tC renameat2 loop\t%.3f\tratio<=1.2\n", files, n,
              c);
  return 0;
}
