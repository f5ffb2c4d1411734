# Turns one program's manual page source (docs/man/NAME.md) into a man(7) page in one language.
#   awk -v lang=en|ja -v program=Kestrode -v version=0.1.0 -v date=2026-12-20 \
#       -f to_roff.awk README.md docs/man/Kestrode.md > Kestrode.1
#
# The source is a small Markdown with both languages in one file:
#   ## NAME / 名前          a section: its English heading, " / ", its Japanese heading
#   en: text...            a paragraph (up to the next blank line) of the English page only;
#   ja: text...            "ja:" for the Japanese page; a paragraph without either is in both
#   - text                 a bulleted item (continued by the lines that follow it)
#   - `--help`: text       an item with a term: the option in bold, the text below it
#   @readme                the program's row of the README's table of programs, in the page's
#                          language, so that the page and the README describe it alike
#   `code`, **bold**, *italic*  as usual
# The README comes first on the command line: its table is read before the page's source.
#
# Japanese runs on without blanks. Without help groff finds no place to break it at all, and the
# rules of its ja.tmac (which man loads for pages under ja/) let a line end with 「 or （ (groff
# 1.22.4). So the Japanese page switches those rules off for brackets and punctuation and marks
# every place a line may break (\:) itself, by
# the rules of Japanese typesetting: never after an opening bracket, never before a closing one
# or before 、。 and their kin. Blanks inside 「…」 and blanks beside such marks do not break
# either. This works with any awk, in characters or in bytes.

BEGIN {
  printable = "\t"
  for (i = 32; i < 127; i++) printable = printable sprintf("%c", i)
  # An awk that counts bytes meets a character as its lead byte and its continuation bytes.
  continuation = ""
  if (length("あ") > 1) for (i = 128; i < 192; i++) continuation = continuation sprintf("%c", i)
  # What may not start a line, and what may not end one.
  # The Japanese ones among them, as a list for groff (see the page's header), are the marks.
  marks = split_chars("、。，．・：；？！」』）】〕］｝〉》ー…‥ぁぃぅぇぉっゃゅょゎァィゥェォッャュョヮヵヶ々ゝゞヽヾ)]}", no_start)
  marks = marks split_chars("「『（【〔［｛〈《([{", no_end)
}

# The length of the character that starts at position i of s.
function char_length(s, i,    n) {
  n = 1
  if (continuation != "" && index(printable, substr(s, i, 1)) == 0)
    while (i + n <= length(s) && index(continuation, substr(s, i + n, 1))) n++
  return n
}

# Splits s into its characters, as set[character] = 1; returns those beyond ASCII, each after a blank.
function split_chars(s, set,    i, n, c, wide) {
  wide = ""
  for (i = 1; i <= length(s); i += n) {
    n = char_length(s, i)
    c = substr(s, i, n)
    set[c] = 1
    if (!index(printable, c)) wide = wide " " c
  }
  return wide
}

# Whether a line may break between characters a and b: beside Japanese, and not against the rules
# above. Blanks break by themselves.
function may_break(a, b) {
  if (a == "" || a == " " || b == " ") return 0
  if (index(printable, a) && index(printable, b)) return 0
  return !(a in no_end) && !(b in no_start)
}

# Roff text (a stretch outside code spans) with a break mark wherever a Japanese line may break.
# Font changes are no characters; other escapes (\- \e) stand for one.
function japanese_breaks(s,    out, i, n, c, previous) {
  out = ""; previous = ""
  for (i = 1; i <= length(s); i += n) {
    c = substr(s, i, 1)
    if (c == "\\" && substr(s, i + 1, 1) == "f") {
      n = 3
      out = out substr(s, i, n)
      continue
    }
    n = c == "\\" ? 2 : char_length(s, i)
    c = substr(s, i, n)
    if (may_break(previous, c)) out = out "\\:"
    out = out c
    previous = c
  }
  return out
}

# A line of Japanese roff with the blanks that must not break made unbreakable (\ ): those inside
# 「…」 ("「a=2, b=1, 」" stays whole) and those beside a mark that may not end or start a line.
function japanese_blanks(s,    out, opening, closing, rest, inner, i, n, c, previous, next_) {
  out = ""
  while ((opening = index(s, "「")) > 0 && (closing = index(substr(s, opening), "」")) > 0) {
    inner = substr(s, opening, closing - 1)
    gsub(/ /, "\\ ", inner)
    out = out substr(s, 1, opening - 1) inner
    s = substr(s, opening + closing - 1)
  }
  s = out s
  out = ""; previous = ""
  for (i = 1; i <= length(s); i += n) {
    n = substr(s, i, 1) == "\\" ? 2 : char_length(s, i)  # an escape, \ among them, stays as it is
    c = substr(s, i, n)
    if (c == " ") {
      next_ = substr(s, i + 1, char_length(s, i + 1))
      if ((previous in no_end) || (next_ in no_start)) c = "\\ "
    }
    out = out c
    previous = c
  }
  return out
}

function roff_text(s, breaks,    out, code, start, length_) {
  gsub(/\\/, "\\e", s)
  # Code spans and bold: literal words in bold, their hyphens real minus signs (options). A code
  # span breaks only at its blanks.
  out = ""
  while (match(s, /`[^`]*`/)) {
    start = RSTART; length_ = RLENGTH  # emphasis() matches too
    code = substr(s, start + 1, length_ - 2)
    gsub(/-/, "\\-", code)
    out = out prose(emphasis(substr(s, 1, start - 1)), breaks) "\\fB" code "\\fR"
    s = substr(s, start + length_)
  }
  out = out prose(emphasis(s), breaks)
  if (lang == "ja") out = japanese_blanks(out)
  return out
}

function prose(s, breaks) { return lang == "ja" && breaks ? japanese_breaks(s) : s }

function emphasis(s) {
  while (match(s, /\*\*[^*]+\*\*/))
    s = substr(s, 1, RSTART - 1) "\\fB" substr(s, RSTART + 2, RLENGTH - 4) "\\fR" substr(s, RSTART + RLENGTH)
  while (match(s, /\*[^*]+\*/))
    s = substr(s, 1, RSTART - 1) "\\fI" substr(s, RSTART + 1, RLENGTH - 2) "\\fR" substr(s, RSTART + RLENGTH)
  return s
}

# One line of output text; a line that begins with a dot or an apostrophe would be a request.
function put(s) {
  if (s ~ /^[.']/) s = "\\&" s
  print s
}

# The README's table: | Program | 日本語 | English |
FILENAME ~ /README\.md$/ {
  if ($0 ~ /^\| *[A-Za-z]+ *\|/) {
    n = split($0, cell, /\|/)
    name = cell[2]; gsub(/^ +| +$/, "", name)
    if (name == program) {
      readme_ja = cell[3]; gsub(/^ +| +$/, "", readme_ja)
      readme_en = cell[4]; gsub(/^ +| +$/, "", readme_en)
    }
  }
  next
}

FNR == 1 {
  if (readme_en == "" || readme_ja == "") {
    print "to_roff.awk: the README's table has no row for " program > "/dev/stderr"
    exit 1
  }
  section_title = lang == "ja" ? "ユーザーコマンド" : "User Commands"
  printf ".TH %s 1 \"%s\" \"japanese-desktop-utilities %s\" \"%s\"\n", toupper(program), date, version, section_title
  # Japanese is not justified: its blanks are few, and stretching them only tears phrases apart.
  # The marks lose the break rules of groff's ja.tmac (above): with none of their own, they
  # stay with their neighbours but where a break mark stands. Between other Japanese characters
  # ja.tmac's rules may break the line as well (in the NAME line, too, which has no marks).
  if (lang == "ja") {
    print ".ad l\n.nh"
    print ".if \\n(.g .cflags 0" marks
  }
  print ".\\\" Made from docs/man/" program ".md by docs/man/to_roff.awk; edit that file instead."
}

/^# / { next }

/^## / {
  heading = substr($0, 4)
  split(heading, both, / \/ /)
  print ".SH " (lang == "ja" ? both[2] : both[1])
  in_name = (both[1] == "NAME")
  paragraph = ""
  next
}

/^[ \t]*$/ { paragraph = ""; next }

{
  line = $0
  # The first line of a paragraph decides whose it is; the tag may stand on a line of its own.
  if (paragraph == "") {
    paragraph = "both"
    if (line ~ /^en:/) { paragraph = "en"; sub(/^en: */, "", line) }
    else if (line ~ /^ja:/) { paragraph = "ja"; sub(/^ja: */, "", line) }
    if (paragraph != "both" && paragraph != lang) paragraph = "skip"
    started = 1
  }
  if (paragraph == "skip") next

  if (line == "@readme") line = lang == "ja" ? readme_ja : readme_en
  sub(/^ +/, "", line)
  if (line == "") next

  if (line ~ /^- `[^`]+`: /) {
    match(line, /^- `[^`]+`/)
    term = substr(line, 4, RLENGTH - 4)
    line = substr(line, RLENGTH + 3)
    print ".TP"
    put(roff_text("`" term "`", 0))
  } else if (line ~ /^- /) {
    print ".IP \\(bu 2"
    line = substr(line, 3)
  } else if (started && !in_name) {
    print ".PP"
  }
  started = 0
  # The NAME line is read by whatis as it stands: no break marks there.
  line = roff_text(line, !in_name)
  if (in_name) sub(/ - /, " \\- ", line)
  put(line)
}
