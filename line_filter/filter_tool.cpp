// A small driver of the filter run, for the tests that break its file operations from outside
// (injected errors, a kill in the middle, dropped privileges):
//   strikel_filter_tool [--named-temporaries] [--no-leases] [--backup] SEARCH FILE...
// with CR LF lines, exact, UTF-8 (--named-temporaries: as on a drive without unnamed temporary
// files; --no-leases: as on a drive without leases, a network drive or FUSE)
// prints the closing report and exits with 0 when every file was done, 1 otherwise.
#include "line_filter/filter_files.h"

#include <QFile>

#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
  int at = 1;
  if (at < argc && std::strcmp(argv[at], "--named-temporaries") == 0) {
    rt::UseNamedTemporariesOnly(true);
    ++at;
  }
  if (at < argc && std::strcmp(argv[at], "--no-leases") == 0) {
    rt::UseNoLeases(true);
    ++at;
  }
  const bool backup = at < argc && std::strcmp(argv[at], "--backup") == 0;
  if (backup) ++at;
  if (at >= argc) {
    std::fprintf(stderr, "usage: strikel_filter_tool [--named-temporaries] [--no-leases] [--backup] SEARCH FILE...\n");
    return 2;
  }
  const QString search = QString::fromUtf8(argv[at++]);
  QStringList paths;
  for (; at < argc; ++at) paths << QFile::decodeName(argv[at]);
  const strikel::RunReport report =
      strikel::FilterFiles(paths, {search, QStringLiteral("\r\n"), true}, backup, rt::CodePage::Utf8);
  std::printf("%s\n", strikel::ReportText(report, rt::CodePage::Utf8).toUtf8().constData());
  return report.failures.empty() ? 0 : 1;
}
