# --json: the results at full precision, read with jq and python: they agree
# with the values the report prints, with textbook values of statically
# determinate frames, and a failed analysis still gives its outcome.
source "$SRC/tests/e2e/lib.sh"
tmp=$(e2e_tmpdir)
cd "$tmp"

# Every example: JSON valid for jq, keys in their order, counts as in the
# scheme, and each value within half a unit of the last digit the report
# prints (which shows the float the model keeps: one float step more).
for ex in cantilever portal_hinge truss; do
  "$FRAMEPLAN" --analyse "$SRC/examples/$ex.RMA" --json "$ex.json" -o - >"$ex.txt" 2>"$ex.err" ||
    fail "$ex: exit $?: $(cat "$ex.err")"
  jq -e . "$ex.json" >/dev/null || fail "$ex: not valid JSON"
  [ "$(jq -r '.analysis.outcome' "$ex.json")" = solved ] || fail "$ex: outcome $(jq -r '.analysis.outcome' "$ex.json")"
  [ "$(jq -c 'keys_unsorted' "$ex.json")" = '["title","nodes","elements","supports","analysis","cases","combinations","envelope"]' ] ||
    fail "$ex: top keys $(jq -c 'keys_unsorted' "$ex.json")"
  [ "$(jq -c '.nodes[0] | keys_unsorted' "$ex.json")" = '["node","x","y","px","py","mz","ux","uy","rz"]' ] ||
    fail "$ex: node keys $(jq -c '.nodes[0] | keys_unsorted' "$ex.json")"
  [ "$(jq -c '.elements[0] | keys_unsorted' "$ex.json")" = \
    '["element","start","end","hinge_start","hinge_end","A","I","E","N","Q","M1","M2","M","N1","N2","Q1","Q2","M_max","M_min","member_load","stations"]' ] ||
    fail "$ex: element keys $(jq -c '.elements[0] | keys_unsorted' "$ex.json")"
  [ "$(jq -c '.supports[0] | keys_unsorted' "$ex.json")" = '["support","node","direction","prescribed","reaction"]' ] ||
    fail "$ex: support keys"
  [ "$(jq -c '.analysis | keys_unsorted' "$ex.json")" = \
    '["outcome","equilibrium_residual","condition","held_rotations","mechanism"]' ] || fail "$ex: analysis keys"
  python3 - "$ex.json" "$ex.txt" <<'PY' || fail "$ex: JSON and report disagree"
import json, sys
doc = json.load(open(sys.argv[1]))
lines = open(sys.argv[2], encoding="utf-8").read().split("\n")
counts = [int(v) for v in lines[2].split()]
assert [len(doc["nodes"]), len(doc["elements"]), len(doc["supports"])] == counts[:3], counts
assert doc["title"] == lines[0], (doc["title"], lines[0])
def near(value, text, what):
    decimals = len(text.split(".")[1]) if "." in text else 0
    if abs(value - float(text)) > 0.5 * 10 ** -decimals * (1 + 1e-9) + abs(value) * 2.0 ** -23:
        raise SystemExit(f"{what}: JSON {value!r}, report {text}")
row = 4
for n in doc["nodes"]:
    f = lines[row].split(); row += 1
    assert int(f[0]) == n["node"]
    for key, col in (("x", 1), ("y", 2), ("px", 3), ("py", 4), ("mz", 5), ("ux", 6), ("uy", 7), ("rz", 8)):
        near(n[key], f[col], f"node {n['node']} {key}")
row += 1
for e in doc["elements"]:
    f = lines[row].split(); row += 1
    assert int(f[0]) == e["element"]
    assert abs(int(f[1])) == e["start"] and (int(f[1]) < 0) == e["hinge_start"], f
    assert abs(int(f[2])) == e["end"] and (int(f[2]) < 0) == e["hinge_end"], f
    for key, col in (("A", 3), ("I", 4), ("N", 5), ("Q", 6), ("M", 7)):
        near(e[key], f[col], f"element {e['element']} {key}")
    # The end moments lie half a shear-force times length from mid-length.
    ni, nj = doc["nodes"][e["start"] - 1], doc["nodes"][e["end"] - 1]
    L = ((nj["x"] - ni["x"]) ** 2 + (nj["y"] - ni["y"]) ** 2) ** 0.5
    for got, want in ((e["M1"], e["M"] - e["Q"] * L / 2), (e["M2"], e["M"] + e["Q"] * L / 2)):
        assert abs(got - want) <= 1e-9 * max(1.0, abs(e["M"]), abs(e["Q"] * L)), (e, got, want)
row += 1
for s in doc["supports"]:
    f = lines[row].split(); row += 1
    assert int(f[0]) == s["support"] and int(f[1]) == s["node"]
    assert s["direction"] == {"1": "X", "2": "Y", "3": "RZ"}[f[2]], f
    near(s["prescribed"], f[3], f"support {s['support']} prescribed")
    near(s["reaction"], f[4], f"support {s['support']} reaction")
assert doc["analysis"]["equilibrium_residual"] < 1e-9, doc["analysis"]
PY
done

# Textbook values, to 1e-9 relative: the cantilever (L = 800, P = 500,
# E I = 7.2e10) and the statically determinate truss (method of joints).
python3 - cantilever.json truss.json <<'PY' || fail "results differ from the textbook values"
import json, math, sys
c = json.load(open(sys.argv[1])); t = json.load(open(sys.argv[2]))
def same(got, want, what):
    if abs(got - want) > 1e-9 * max(abs(want), 1e-300) and abs(got - want) > 1e-9:
        raise SystemExit(f"{what}: {got!r}, expected {want!r}")
P, L, EI = 500.0, 800.0, 72000.0 * 1e6
tip = c["nodes"][1]
same(tip["uy"], -P * L**3 / (3 * EI), "cantilever tip deflection")
same(tip["rz"], -P * L**2 / (2 * EI), "cantilever tip rotation")
e = c["elements"][0]
same(e["M1"], -P * L, "cantilever fixed-end moment")
same(e["Q"], P, "cantilever shear")
same(e["M"], -P * L / 2, "cantilever moment at mid-length")
same(c["supports"][1]["reaction"], P, "cantilever vertical reaction")
same(c["supports"][2]["reaction"], P * L, "cantilever moment reaction")
r5 = math.sqrt(5)
for k, want in {1: 750, 2: 1250, 3: 750, 4: -1000, 5: -1000, 6: -750 * r5, 7: 250 * r5,
                8: -250 * r5, 9: -250 * r5, 10: 250 * r5, 11: -750 * r5}.items():
    same(t["elements"][k - 1]["N"], want, f"truss bar {k}")
same(t["supports"][1]["reaction"], 1500, "truss left reaction")
same(t["supports"][2]["reaction"], 1500, "truss right reaction")
PY

# The full precision is there: more digits than the report's four.
[ "$(jq -r '.nodes[1].uy' cantilever.json)" = -1.1851851851851851 ] ||
  fail "cantilever tip deflection not at full precision: $(jq -r '.nodes[1].uy' cantilever.json)"

# JSON on standard output; the report cannot share it.
"$FRAMEPLAN" --analyse "$SRC/examples/truss.RMA" --json - >stdout.json || fail "--json -: exit $?"
cmp -s stdout.json truss.json || fail "--json - differs from --json FILE"
expect_exit 2 "$FRAMEPLAN" --analyse "$SRC/examples/truss.RMA" --json - -o - 2>/dev/null

# Failed analyses: the JSON tells the outcome, has no results and exit 1.
crlf() { sed 's/$/\r/'; }
scheme() {  # node 2 x, then support lines
  local x2=$1; shift
  {
    echo " Проба \"кавычки\" \\ и <знаки>"; echo h; echo "2 1 $# 1 1"; echo h
    echo "1 0 0 0 0 0 0 0 0"; echo "2 $x2 0 0 -5 0 0 0 0"
    echo h; echo "1 1 2 10 100 0 0 0 1"; echo h
    for s in "$@"; do echo "$s"; done
    echo h; echo "1 72000"; echo =
  } | iconv -f utf-8 -t cp866 | crlf
}
scheme 100 "1 1 1 0 0" >mechanism.RMA
scheme 0 "1 1 1 0 0" "2 1 2 0 0" "3 1 3 0 0" >zero.RMA
# case table: file | outcome | exit code
while read -r file outcome code; do
  expect_exit "$code" "$FRAMEPLAN" --analyse "$file" --json "$file.json" 2>/dev/null
  jq -e . "$file.json" >/dev/null || fail "$file: failure JSON not valid"
  [ "$(jq -r .analysis.outcome "$file.json")" = "$outcome" ] ||
    fail "$file: outcome $(jq -r .analysis.outcome "$file.json"), expected $outcome"
  [ "$(jq '[.nodes[].ux, .nodes[].uy, .elements[].N, .elements[].M, .supports[].reaction] | map(select(. != null)) | length' "$file.json")" = 0 ] ||
    fail "$file: results in the JSON of a failed analysis"
  [ "$(jq -r .title "$file.json")" = ' Проба "кавычки" \ и <знаки>' ] || fail "$file: title $(jq -r .title "$file.json")"
done <<'CASES'
mechanism.RMA mechanism 1
zero.RMA zero_length 1
CASES
[ "$(jq -c '.analysis.mechanism' mechanism.RMA.json)" = '[{"node":1,"directions":["Y","RZ"]},{"node":2,"directions":["Y","RZ"]}]' ] ||
  fail "mechanism not named: $(jq -c '.analysis.mechanism' mechanism.RMA.json)"
KALVORA_MATRIX_BLOCKS=1 "$FRAMEPLAN" --analyse "$SRC/tests/fuzz/corpus/rma/big_100_nodes.RMA" --json big.json 2>/dev/null &&
  fail "too many nodes: exit 0"
[ "$(jq -r .analysis.outcome big.json)" = too_many_nodes ] || fail "too many nodes: outcome $(jq -r .analysis.outcome big.json)"

# Unreadable input: nothing written, exit 3.
expect_exit 3 "$FRAMEPLAN" --analyse missing.RMA --json none.json 2>/dev/null
[ ! -e none.json ] || fail "JSON written for an unreadable input"
expect_exit 4 "$FRAMEPLAN" --analyse "$SRC/examples/truss.RMA" --json no/such/dir/x.json 2>/dev/null
echo ok
