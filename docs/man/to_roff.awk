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

function roff_text(s,    out, code, start, length_) {
  gsub(/\\/, "\\e", s)
  # Code spans and bold: literal words in bold, their hyphens real minus signs (options).
  out = ""
  while (match(s, /`[^`]*`/)) {
    start = RSTART; length_ = RLENGTH  # emphasis() matches too
    code = substr(s, start + 1, length_ - 2)
    gsub(/-/, "\\-", code)
    out = out emphasis(substr(s, 1, start - 1)) "\\fB" code "\\fR"
    s = substr(s, start + length_)
  }
  out = out emphasis(s)
  if (lang == "ja") {
    # Japanese runs on without blanks: let a line break after its punctuation, so that groff
    # never meets a "word" longer than the line.
    gsub(/、/, "、\\:", out)
    gsub(/。/, "。\\:", out)
    gsub(/・/, "・\\:", out)
    gsub(/）/, "）\\:", out)
    gsub(/」/, "」\\:", out)
  }
  return out
}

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
  if (lang == "ja") print ".ad l\n.nh"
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
    put(roff_text("`" term "`"))
  } else if (line ~ /^- /) {
    print ".IP \\(bu 2"
    line = substr(line, 3)
  } else if (started && !in_name) {
    print ".PP"
  }
  started = 0
  line = roff_text(line)
  if (in_name) sub(/ - /, " \\- ", line)
  put(line)
}
