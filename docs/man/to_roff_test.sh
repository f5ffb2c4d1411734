#!/usr/bin/env bash
# Tests of to_roff.awk on a small page: each language gets its own paragraphs and the README's
# row, text that roff would take for its own requests or escapes comes out as text, and Japanese
# may break only where Japanese allows (never after 「 or （, never before 」、。）, nor at a blank
# inside 「…」).
#   to_roff_test.sh AWK
set -euo pipefail
awk=$1
here=$(cd "$(dirname "$0")" && pwd)
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

cat > "$scratch/README.md" <<'TEXT'
| Program | 日本語 | English |
|---|---|---|
| Other | 別のもの。 | Something else. |
| Sample | 見本です。`--x` を使います。 | A sample; it takes `--x`. |
TEXT
cat > "$scratch/Sample.md" <<'TEXT'
# Sample

## NAME / 名前

en: Sample - try the converter

ja: Sample - 変換を試す

## DESCRIPTION / 説明

@readme

en:
.dots at the start of a line, a back\slash and *stress*
- a bullet
  that goes on
- `--help`: print help

ja: 日本語だけ、英語には出ない。

ja: 答えは「a=2, b=1, 」です（例）。「見本。」と *強調* 、 「 x 」。
TEXT

page() { "$awk" -v lang="$1" -v program=Sample -v version=9.8.7 -v date=2026-01-02 \
  -f "$here/to_roff.awk" "$scratch/README.md" "$scratch/Sample.md"; }

diff -u - <(page en) <<'ROFF' || fail "the English page differs"
.TH SAMPLE 1 "2026-01-02" "japanese-desktop-utilities 9.8.7" "User Commands"
.\" Made from docs/man/Sample.md by docs/man/to_roff.awk; edit that file instead.
.SH NAME
Sample \- try the converter
.SH DESCRIPTION
.PP
A sample; it takes \fB\-\-x\fR.
.PP
\&.dots at the start of a line, a back\eslash and \fIstress\fR
.IP \(bu 2
a bullet
that goes on
.TP
\fB\-\-help\fR
print help
ROFF

diff -u - <(page ja) <<'ROFF' || fail "the Japanese page differs"
.TH SAMPLE 1 "2026-01-02" "japanese-desktop-utilities 9.8.7" "ユーザーコマンド"
.ad l
.nh
.if \n(.g .cflags 0 、 。 ， ． ・ ： ； ？ ！ 」 』 ） 】 〕 ］ ｝ 〉 》 ー … ‥ ぁ ぃ ぅ ぇ ぉ っ ゃ ゅ ょ ゎ ァ ィ ゥ ェ ォ ッ ャ ュ ョ ヮ ヵ ヶ 々 ゝ ゞ ヽ ヾ 「 『 （ 【 〔 ［ ｛ 〈 《
.\" Made from docs/man/Sample.md by docs/man/to_roff.awk; edit that file instead.
.SH 名前
Sample \- 変換を試す
.SH 説明
.PP
見\:本\:で\:す。\fB\-\-x\fR を\:使\:い\:ま\:す。
.PP
日\:本\:語\:だ\:け、\:英\:語\:に\:は\:出\:な\:い。
.PP
答\:え\:は\:「a=2,\ b=1,\ 」\:で\:す\:（例）。\:「見\:本。」\:と \fI強\:調\fR\ 、 「\ x\ 」。
ROFF

# A program the README does not list has no page.
if "$awk" -v lang=en -v program=Missing -f "$here/to_roff.awk" "$scratch/README.md" "$scratch/Sample.md" \
   >/dev/null 2>&1; then
  fail "a program without a row in the README's table got a page"
fi
echo PASS
