// The driver of Strikel's filter benchmark: makes a large Japanese text file, and runs the filter
// run over one file exactly as a drop does (read, check, filter, atomic rewrite).
//   strikel_bench generate FILE MEGABYTES SEARCH    lines with SEARCH in about 3 % of them
//   strikel_bench filter FILE SEARCH exact|blind utf8|cp932
#include "line_filter/filter_files.h"

#include <QFile>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>

namespace {

// Words of everyday Japanese writing, with some Latin letters and digits as such texts have.
// clang-format off
const char* const kWords[] = {
    "今日", "は", "天気", "が", "良い", "ので", "散歩", "に", "行き", "ました", "東京", "タワー", "から",
    "見える", "景色", "素晴らしい", "です", "会議", "資料", "を", "確認", "して", "ください", "明日", "の",
    "予定", "2024年", "10月", "Qt", "ファイル", "データ", "処理", "完了", "エラー", "ログ", "サーバー",
    "接続", "テスト", "結果", "報告", "書", "担当", "者", "田中", "佐藤", "さん", "よろしく", "お願い",
    "します", "なお", "場合", "へ", "と", "で", "も", "version", "3.8", "OK", "まで", "最新", "版",
    "ダウンロード", "設定", "変更", "画面", "表示", "ソフト", "能力", "開発", "機能", "追加", "予算",
};
// clang-format on

int Generate(const char* path, long megabytes, const char* search) {
  std::FILE* out = std::fopen(path, "wb");
  if (!out) return 1;
  std::mt19937 random(2024);
  const long target = megabytes * 1000 * 1000;
  const int wordCount = sizeof kWords / sizeof *kWords;
  std::string line;
  long written = 0;
  while (written < target) {
    line.clear();
    const int words = 6 + random() % 20;
    const int mark = random() % 100 < 3 ? static_cast<int>(random() % words) : -1;
    for (int i = 0; i < words; ++i) {
      if (i == mark) line += search;
      line += kWords[random() % wordCount];
      if (random() % 7 == 0) line += random() % 2 ? "、" : " ";
    }
    line += "。\r\n";
    std::fwrite(line.data(), 1, line.size(), out);
    written += static_cast<long>(line.size());
  }
  return std::fclose(out) == 0 ? 0 : 1;
}

int Filter(const char* path, const char* search, bool exact, rt::CodePage codePage) {
  // The search text as the window would have it: decoded from the code page of the file.
  const QString text = codePage == rt::CodePage::Cp932 ? rt::DecodeStrict(search, codePage).value_or(QString())
                                                       : QString::fromUtf8(search);
  const strikel::RunReport report =
      strikel::FilterFiles({QFile::decodeName(path)}, {text, QStringLiteral("\r\n"), exact}, false, codePage);
  if (report.failures.empty()) return 0;
  std::fprintf(stderr, "%s\n", strikel::ReportText(report, codePage).toUtf8().constData());
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 5 && std::strcmp(argv[1], "generate") == 0) return Generate(argv[2], std::atol(argv[3]), argv[4]);
  if (argc == 6 && std::strcmp(argv[1], "filter") == 0) {
    return Filter(argv[2], argv[3], std::strcmp(argv[4], "exact") == 0,
                  std::strcmp(argv[5], "cp932") == 0 ? rt::CodePage::Cp932 : rt::CodePage::Utf8);
  }
  std::fprintf(stderr,
               "usage: strikel_bench generate FILE MEGABYTES SEARCH\n"
               "       strikel_bench filter FILE SEARCH exact|blind utf8|cp932\n");
  return 2;
}
