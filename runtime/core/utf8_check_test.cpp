// Tests of the fast UTF-8 check against the check one character at a time: every lead with every
// second byte, at the start, across a 32-byte block edge and cut short at the end, and random texts.
#include "runtime/core/utf8_check.h"

#include <QByteArray>

#include <gtest/gtest.h>

#include <random>

namespace rt {
namespace {

bool Reference(const QByteArray& bytes) { return ValidUtf8Prefix(bytes) == bytes.size(); }

TEST(Utf8CheckTest, AgreesOnEveryLeadAndSecondByte) {
  const unsigned char laterBytes[] = {0x41, 0x80, 0xBF, 0xC0};
  const QByteArray ascii(64, 'a');
  int checked = 0;
  auto expectAgreement = [&](const char* sequence, int length) {
    for (qsizetype at : {0, 31, 60}) {  // at 60 the longer ones are cut short by the end
      QByteArray bytes = ascii;
      bytes.replace(at, length, sequence, length);
      bytes.truncate(std::min<qsizetype>(bytes.size(), std::max<qsizetype>(at + length, 62)));
      ASSERT_EQ(IsValidUtf8(bytes), Reference(bytes)) << bytes.toHex().toStdString();
      ++checked;
    }
  };
  for (int lead = 0x80; lead <= 0xFF; ++lead) {
    for (int second = 0; second <= 0xFF; ++second) {
      const char pair[] = {char(lead), char(second)};
      expectAgreement(pair, 1);
      expectAgreement(pair, 2);
      for (unsigned char third : laterBytes) {
        const char triple[] = {char(lead), char(second), char(third)};
        expectAgreement(triple, 3);
        if (lead < 0xF0) continue;
        for (unsigned char fourth : laterBytes) {
          const char quad[] = {char(lead), char(second), char(third), char(fourth)};
          expectAgreement(quad, 4);
        }
      }
    }
  }
  EXPECT_GT(checked, 100000);
}

TEST(Utf8CheckTest, AgreesOnRandomTexts) {
  const QByteArray pieces[] = {"a",
                               "\r\n",
                               "\xc3\xa9",
                               "\xe3\x81\x82",
                               "\xf0\x9f\x98\x80",
                               "\xed\x9f\xbf",
                               "\xee\x80\x80",
                               "\xf4\x8f\xbf\xbf",
                               "\x80",
                               "\xc0\xaf",
                               "\xe0\x9f\x80",
                               "\xed\xa0\x80",
                               "\xf4\x90\x80\x80",
                               "\xf8",
                               "\xe3\x81",
                               "\xff",
                               QByteArray(1, '\0')};
  std::mt19937 random(8);
  int valid = 0;
  for (int round = 0; round < 20000; ++round) {
    QByteArray bytes;
    const int count = random() % 80;
    // Mostly valid pieces, so that one fault hides among many good characters.
    for (int i = 0; i < count; ++i) bytes += pieces[random() % (random() % 8 ? 8 : std::size(pieces))];
    ASSERT_EQ(IsValidUtf8(bytes), Reference(bytes)) << bytes.toHex().toStdString();
    valid += Reference(bytes);
  }
  EXPECT_GT(valid, 1000);
  EXPECT_LT(valid, 19000);
}

}  // namespace
}  // namespace rt
