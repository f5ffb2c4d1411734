// A small driver of the save into the first free name, for the tests that break its file
// operations from outside (injected errors):
//   vornick_save_tool [--named-temporaries] FOLDER
// saves the bytes "BM picture" there, prints the path and the reason of a failure, and exits with
// 0 when the picture was saved, 1 otherwise. --named-temporaries: as on a drive (FAT, a network
// share) without unnamed temporary files.
#include "clip_capture/capture_rules.h"

#include <QFile>

#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
  int at = 1;
  if (at < argc && std::strcmp(argv[at], "--named-temporaries") == 0) {
    rt::UseNamedTemporariesOnly(true);
    ++at;
  }
  if (at + 1 != argc) {
    std::fprintf(stderr, "usage: vornick_save_tool [--named-temporaries] FOLDER\n");
    return 2;
  }
  const vornick::SaveResult saved = vornick::SaveToFirstFreeName(QFile::decodeName(argv[at]), "BM picture");
  std::printf("%s\n%s\n", QFile::encodeName(saved.path).constData(), saved.status.Reason().toUtf8().constData());
  return saved.status.Ok() ? 0 : 1;
}
