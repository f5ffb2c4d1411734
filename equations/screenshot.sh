# shellcheck shell=bash disable=SC2154  # work, bin, pid...: set by scripts/screenshots
# Pelvaro's pictures for the README: sourced by scripts/screenshots, whose helpers shot_Pelvaro uses
# (start, window, focus, type_text, click, grab, stop) to drive the program into a state that
# shows what it does and to save it in docs/screenshots/.

# Pelvaro's boxes and its entry window all carry the title 連立方程式. Waits up to twenty
# seconds for the one whose Ctrl+A, Ctrl+C copies a text with a line that is exactly $1, and
# prints its id. A message box copies its title and text; an input box or the entry window the
# focused field.
pelvaro_window() {
  local wid
  for _ in $(seq 40); do
    for wid in $(xdotool search --all --onlyvisible --pid "$pid" --name '^連立方程式$' 2>/dev/null || true); do
      xdotool windowfocus --sync "$wid" 2>/dev/null || continue
      sleep 0.1
      if copied_text | grep -qxF -- "$1"; then
        echo "$wid"
        return 0
      fi
    done
    sleep 0.4
  done
  fail "Pelvaro showed no window holding [$1]"
}

shot_Pelvaro() {
  local wid entry
  start Pelvaro
  wid=$(pelvaro_window '今から連立一次方程式を解いて見せましょう。')
  xdotool key Return
  wid=$(pelvaro_window '2')
  type_text '3'
  xdotool key Return
  wid=$(pelvaro_window 'これからあなたに連立方程式の定数項を入力してもらいます。')
  xdotool key Return
  wid=$(pelvaro_window '1')
  # The window keeps its design size, which holds two equations; the user enlarges it for three.
  xdotool windowsize --sync "$wid" 260 114
  sleep 0.3
  # a+b+c=4, 2a+b-c=0, a-2b+3c=13: a=2, b=-1, c=3.
  for entry in 1 1 1 4 2 1 -1 0 1 -2 3 13; do
    xdotool key --clearmodifiers ctrl+a
    xdotool type -- "$entry"
    xdotool key Tab
  done
  xdotool key End  # the focus is round at the first box again; its text need not be selected
  grab "$wid" Pelvaro
  # Closing the window, as its close button would, hands the numbers over.
  "$tools/close_window" "$wid"
  wid=$(pelvaro_window '解けました。')
  xdotool key Return
  wid=$(pelvaro_window 'a=2, b=-1, c=3, ')
  grab "$wid" Pelvaro-answer
  xdotool key Return
  wid=$(pelvaro_window 'まだ続けるつもりですか？')
  xdotool key n
  stop
}
