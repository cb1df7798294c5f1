# Many schemes in one process: every file named on the command line or on
# standard input is done, a bad one reported and skipped, the exit code
# that of the worst; --json-lines gives one object per scheme naming its
# file (the single run's object), -o DIR/ one report per scheme named after
# it, refused before anything is written where a name would clash or
# replace an input. A scheme over a capacity is named in English and gets
# its JSON object. --case and --combination choose the report; --envelope
# has none, only a picture.
source "$SRC/tests/e2e/lib.sh"
tmp=$(e2e_tmpdir)
cd "$tmp"
cp "$SRC/examples/cantilever.RMA" "$SRC/examples/portal_hinge.RMA" "$SRC/examples/portal_cases.RMA" .
mkdir "with space"
cp "$SRC/examples/truss.RMA" "with space/truss one.RMA"
printf ' x\r\nh\r\n' >bad.RMA
# The cantilever without its supports: a mechanism (exit 1 alone).
python3 - <<'PY'
lines = open("cantilever.RMA", "rb").read().split(b"\r\n")
counts = lines[2].split()
nodes, elements, supports = (int(v) for v in counts[:3])
first = 3 + 1 + nodes + 1 + elements + 1
counts[2] = b"0"
lines[2] = b"".join(b"%6s" % v for v in counts)
del lines[first:first + supports]
open("mechanism.RMA", "wb").write(b"\r\n".join(lines))
PY
run() {  # exit code into $rc, stdout into out.txt, stderr into err.txt
  set +e
  "$@" >out.txt 2>err.txt
  rc=$?
  set -e
}

# Each good scheme alone, as the single run gives it.
for f in cantilever portal_hinge portal_cases; do
  "$FRAMEPLAN" --analyse $f.RMA --json $f.json -o $f.alone.RMA || fail "$f alone: exit $?"
done
"$FRAMEPLAN" --analyse "with space/truss one.RMA" --json truss.json -o truss.alone.RMA || fail "truss alone"

# Names on the command line, a malformed, a missing file and a mechanism
# among them: the others are still done, in order; the worst code (3).
run "$FRAMEPLAN" --analyse cantilever.RMA bad.RMA portal_hinge.RMA missing.RMA mechanism.RMA \
  "with space/truss one.RMA" --json-lines -
[ $rc -eq 3 ] || fail "several files: exit $rc, expected 3: $(cat err.txt)"
grep -q "^frameplan: bad.RMA:3: " err.txt || fail "the malformed file is not named: $(cat err.txt)"
grep -q "^frameplan: bad.RMA: not a scheme file that can be read; skipped$" err.txt || fail "no English line: $(cat err.txt)"
grep -q "^frameplan: cannot open missing.RMA: No such file" err.txt || fail "the missing file: $(cat err.txt)"
grep -q "^frameplan: mechanism.RMA: the frame is a mechanism" err.txt || fail "the mechanism: $(cat err.txt)"
grep -q "^frameplan: mechanism.RMA: Система не имеет решения" err.txt || fail "the window's message unnamed: $(cat err.txt)"
python3 - out.txt <<'PY' || fail "the JSON lines"
import json, sys
lines = open(sys.argv[1], encoding="utf-8").read().split("\n")
assert lines[-1] == "", "no line end at the end"
docs = [json.loads(l) for l in lines[:-1]]
names = ["cantilever.RMA", "bad.RMA", "portal_hinge.RMA", "missing.RMA", "mechanism.RMA", "with space/truss one.RMA"]
assert [d["file"] for d in docs] == names, [d["file"] for d in docs]
assert [d["analysis"]["outcome"] for d in docs] == \
    ["solved", "malformed", "solved", "unreadable", "mechanism", "solved"], [d["analysis"]["outcome"] for d in docs]
alone = {0: "cantilever.json", 2: "portal_hinge.json", 5: "truss.json"}
for k, f in alone.items():
    one = json.load(open(f, encoding="utf-8"))
    d = dict(docs[k])
    del d["file"]
    assert d == one and list(d) == list(one), (k, f)
assert docs[1]["nodes"] is None and "bad.RMA:3:" in docs[1]["analysis"]["message"]
assert docs[4]["nodes"][0]["ux"] is None and docs[4]["analysis"]["mechanism"], docs[4]["analysis"]
PY
# The worst of a mechanism and good schemes is 1; of good ones 0.
run "$FRAMEPLAN" --analyse cantilever.RMA mechanism.RMA --json-lines lines.jsonl
[ $rc -eq 1 ] || fail "mechanism among good ones: exit $rc"
[ "$(wc -l <lines.jsonl)" -eq 2 ] || fail "--json-lines FILE: $(wc -l <lines.jsonl) lines"
[ ! -s out.txt ] || fail "--json-lines FILE wrote to standard output"

# Names on standard input (a CR LF line, an empty line, a blank in a name);
# the reports into a directory, each as the single run writes it.
mkdir reports
printf 'cantilever.RMA\r\n\nportal_cases.RMA\nwith space/truss one.RMA\nportal_hinge.RMA\n' >names.txt
run "$FRAMEPLAN" --analyse - -o reports/ <names.txt
[ $rc -eq 0 ] || fail "--analyse - -o reports/: exit $rc: $(cat err.txt)"
[ ! -s out.txt ] || fail "-o DIR/ wrote to standard output"
for f in cantilever portal_cases portal_hinge; do
  cmp -s reports/$f.RMA $f.alone.RMA || fail "reports/$f.RMA differs from the single run's report"
done
cmp -s "reports/truss one.RMA" truss.alone.RMA || fail "the report of 'truss one.RMA'"
[ "$(ls reports | wc -l)" -eq 4 ] || fail "reports/: $(ls reports)"

# Refused before anything is written: a report over an input, two inputs
# of one name, an input list besides -, no output, a folder not there.
mkdir clash && cp cantilever.RMA clash/
check_refused() {  # code, text, command...
  local want=$1 text=$2; shift 2
  rm -rf reports && mkdir reports
  run "$@"
  [ $rc -eq "$want" ] || fail "$*: exit $rc, expected $want: $(cat err.txt)"
  grep -qF -- "$text" err.txt || fail "$*: stderr lacks '$text': $(cat err.txt)"
  [ -z "$(ls reports)" ] && [ ! -s out.txt ] || fail "$*: wrote something"
}
check_refused 2 "-o clash/cantilever.RMA is the input file clash/cantilever.RMA" \
  "$FRAMEPLAN" --analyse portal_hinge.RMA clash/cantilever.RMA -o clash/
check_refused 2 "-o ./cantilever.RMA is the input file cantilever.RMA" "$FRAMEPLAN" --analyse cantilever.RMA -o ./
check_refused 2 "cantilever.RMA and clash/cantilever.RMA would both be reported as reports/cantilever.RMA" \
  "$FRAMEPLAN" --analyse cantilever.RMA clash/cantilever.RMA -o reports/
check_refused 2 "give no file besides" "$FRAMEPLAN" --analyse - cantilever.RMA -o reports/
check_refused 2 "need --json-lines" "$FRAMEPLAN" --analyse cantilever.RMA portal_hinge.RMA
check_refused 2 "--json writes one scheme" "$FRAMEPLAN" --analyse cantilever.RMA portal_hinge.RMA --json x.json
# An empty list is nothing to do (a study split over more processes than schemes).
run "$FRAMEPLAN" --analyse - --json-lines - </dev/null
[ $rc -eq 0 ] && [ ! -s out.txt ] && [ ! -s err.txt ] || fail "an empty list: exit $rc: $(cat err.txt)"
check_refused 2 "--json-lines cantilever.RMA is the input file" \
  "$FRAMEPLAN" --analyse portal_hinge.RMA cantilever.RMA --json-lines cantilever.RMA
check_refused 4 "cannot write into nowhere/" "$FRAMEPLAN" --analyse cantilever.RMA -o nowhere/
cmp -s cantilever.RMA "$SRC/examples/cantilever.RMA" || fail "an input was changed"

# Over a capacity (counts beyond any, within the field): the reader's line, the limit in
# English, exit 3, and a JSON object with its outcome.
for table in "30000 1 1:30000 nodes" "2 30000 1:30000 elements" "2 1 30000:30000 support records"; do
  counts=${table%%:*} words=${table#*:}
  printf ' Big\r\nh\r\n%s 1 1\r\n' "$counts" >big.RMA
  run "$FRAMEPLAN" --analyse big.RMA --json -
  [ $rc -eq 3 ] || fail "$words: exit $rc"
  grep -qE "^frameplan: big.RMA: scheme too large: $words, at most [0-9]+$" err.txt || fail "$words: $(cat err.txt)"
  [ "$(jq -r .analysis.outcome out.txt)" = too_large ] || fail "$words: JSON $(cat out.txt)"
  [ "$(jq -r .nodes out.txt)" = null ] || fail "$words: tables in the JSON"
done
# The combinations' count is in a section after the closing line.
python3 - <<'PY'
d = open("portal_cases.RMA", "rb").read()
assert d.count(b"     2     3\r\n") == 1
open("combs.RMA", "wb").write(d.replace(b"     2     3\r\n", b" 30000     3\r\n"))
PY
run "$FRAMEPLAN" --analyse combs.RMA --json -
[ $rc -eq 3 ] && [ "$(jq -r .analysis.outcome out.txt)" = too_large ] || fail "30000 combinations: exit $rc"
grep -qE "^frameplan: combs.RMA: scheme too large: 30000 combinations, at most [0-9]+$" err.txt || fail "$(cat err.txt)"
run "$FRAMEPLAN" --analyse cantilever.RMA big.RMA --json-lines -
[ $rc -eq 3 ] || fail "too large among many: exit $rc"
[ "$(jq -r '[.file, .analysis.outcome] | join(" ")' out.txt | tr '\n' ,)" = "cantilever.RMA solved,big.RMA too_large," ] ||
  fail "too large among many: $(cat out.txt)"

# --case K and --combination K choose the report: a scheme of that one
# state, which analyses again to the same results.
"$FRAMEPLAN" --analyse portal_cases.RMA --case 2 -o case2.RMA --plot case2.svg || fail "--case 2 -o: exit $?"
"$FRAMEPLAN" --analyse portal_cases.RMA --plot case2only.svg --case 2 || fail "--case 2 --plot: exit $?"
cmp -s case2.svg case2only.svg || fail "--case 2 draws otherwise with -o"
"$FRAMEPLAN" --analyse portal_cases.RMA --combination 1 -o - >comb1.txt || fail "--combination 1 -o -: exit $?"
iconv -f utf-8 -t cp866 comb1.txt | sed 's/$/\r/' >comb1.RMA
for f in case2 comb1; do "$FRAMEPLAN" --analyse $f.RMA --json $f.json || fail "$f.RMA again: exit $?"; done
python3 - <<'PY' || fail "the reports of a case and a combination"
import json
doc = json.load(open("portal_cases.json", encoding="utf-8"))
case2 = json.load(open("case2.json", encoding="utf-8"))
comb1 = json.load(open("comb1.json", encoding="utf-8"))
assert len(case2["cases"]) == 1 and case2["cases"][0]["name"] == "Полезная", case2["cases"]
for key in ("nodes", "elements", "supports"):
    assert case2[key] == doc["cases"][1][key], key
# The combination's summed loads are stored as floats: its results again
# to float precision.
want = doc["combinations"][0]
assert len(comb1["cases"]) == 1 and comb1["combinations"] == []
scale = max(abs(e[k]) for e in want["elements"] for k in ("M1", "M2"))
for e, el in enumerate(comb1["elements"]):
    for k in ("N", "Q", "M1", "M2", "M"):
        assert abs(el[k] - want["elements"][e][k]) <= 1e-6 * scale, (e, k, el[k], want["elements"][e][k])
for p, node in enumerate(comb1["nodes"]):
    assert node["py"] == want["nodes"][p]["py"], p
PY
# A combination a scheme lacks among many: its report refused (2), its JSON line kept.
rm -rf reports && mkdir reports
run "$FRAMEPLAN" --analyse portal_cases.RMA cantilever.RMA --combination 2 -o reports/ --json-lines -
[ $rc -eq 2 ] || fail "--combination 2 of none: exit $rc"
grep -q "cantilever.RMA: --combination 2: the scheme has 0 combinations" err.txt || fail "$(cat err.txt)"
[ "$(ls reports)" = portal_cases.RMA ] && [ "$(wc -l <out.txt)" -eq 2 ] || fail "--combination 2 of none: $(ls reports)"
# --envelope is no one state: no report (the JSON has its values); its
# picture is drawn, titled as the envelope and unlike any case's.
for args in "-o -" "--plot e.svg -o r.RMA" "--json -" ""; do
  run "$FRAMEPLAN" --analyse portal_cases.RMA --envelope $args
  [ $rc -eq 2 ] && [ ! -s out.txt ] && [ ! -e r.RMA ] && [ ! -e e.svg ] || fail "--envelope $args: exit $rc"
  grep -q "envelope" err.txt || fail "--envelope $args: $(cat err.txt)"
done
run "$FRAMEPLAN" --analyse portal_cases.RMA --envelope --plot e.svg --diagrams MQ
[ $rc -eq 0 ] && grep -q '<title>.*Огибающая по сочетаниям</title>' e.svg || fail "--envelope --plot: exit $rc $(cat err.txt)"
run "$FRAMEPLAN" --analyse portal_cases.RMA --plot c.svg --diagrams MQ
[ $rc -eq 0 ] && ! cmp -s <(grep -v '<title>' e.svg) <(grep -v '<title>' c.svg) || fail "the envelope drawn as case 1"
run "$FRAMEPLAN" --analyse portal_cases.RMA --case 2 --json -
[ $rc -eq 2 ] && grep -q "the JSON always holds every case" err.txt || fail "--case with --json alone: exit $rc"
exit 0
