# shellcheck shell=bash disable=SC2154  # work, bin, pid...: set by scripts/screenshots
# Nadelix's pictures for the README: sourced by scripts/screenshots, whose helpers shot_Nadelix uses
# (start, window, focus, type_text, click, grab, stop) to drive the program into a state that
# shows what it does and to save it in docs/screenshots/.

shot_Nadelix() {
  local wid
  start Nadelix
  wid=$(window '^Nadelix$')
  focus "$wid"
  # Pixels from the window's corner: the rule boxes sit in the upper frame at (8, 8), each in
  # the gap of its caption (a little left of the design's place in the fonts here), the
  # letter-case options in the lower frame at (8, 96).
  click "$wid" 88 57    # the box of 最初に … を追加
  type_text '旅行'
  click "$wid" 22 56    # its check box
  click "$wid" 48 81    # the boxes of … を … に変換
  type_text 'IMG'
  click "$wid" 96 81
  type_text '写真'
  click "$wid" 22 80    # its check box
  click "$wid" 182 120  # 単語の先頭を大文字に
  grab "$wid" Nadelix
  stop
}
