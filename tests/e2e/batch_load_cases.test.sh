# A frame in three load cases with names and two combinations: the batch
# analyses every case, each as the same case in a file of its own gives
# it; the JSON carries the cases, the combinations (factored sums) and the
# envelope; the file is written back byte for byte; --case and
# --combination choose the picture; a file whose blocks disagree is
# refused with its line.
source "$SRC/tests/e2e/lib.sh"
tmp=$(e2e_tmpdir)
cd "$tmp"
in="$SRC/examples/portal_cases.RMA"

"$FRAMEPLAN" --analyse "$in" -o out1.RMA --json all.json 2>err.txt || fail "exit $?: $(cat err.txt)"
"$FRAMEPLAN" --analyse out1.RMA -o out2.RMA 2>err.txt || fail "second run: exit $?: $(cat err.txt)"
cmp -s out1.RMA out2.RMA || fail "the second save differs from the first"
cmp -s "$in" out1.RMA || fail "the example is not written back as it was read"

# Each case alone: the file cut down to its count line and that case's block.
for c in 1 2 3; do
  python3 - "$in" "$c" >"case$c.RMA" <<'PY'
import sys
lines = open(sys.argv[1], "rb").read().split(b"\r\n")
c = int(sys.argv[2])
counts = lines[2].split()
nodes, elements, supports = (int(v) for v in counts[:3])
block = 3 + nodes + elements + supports
first = 3 + (c - 1) * block
counts[3] = b"1"
head = lines[:2] + [b"".join(b"%6s" % v for v in counts)]
materials = 3 + 3 * block
end = lines.index(b"=" * 47) + 1
sys.stdout.buffer.write(b"\r\n".join(head + lines[first:first + block] + lines[materials:end]) + b"\r\n")
PY
  "$FRAMEPLAN" --analyse "case$c.RMA" --json "case$c.json" 2>err.txt || fail "case $c alone: exit $?: $(cat err.txt)"
done

python3 - all.json case1.json case2.json case3.json <<'PY' || fail "JSON of the cases"
import json, sys
doc = json.load(open(sys.argv[1]))
alone = [json.load(open(f)) for f in sys.argv[2:]]
assert list(doc)[:5] == ["title", "nodes", "elements", "supports", "analysis"], list(doc)
assert [c["name"] for c in doc["cases"]] == ["Постоянная", "Полезная", "Ветер"]
for key in ("nodes", "elements", "supports"):
    assert doc[key] == doc["cases"][0][key], key
for c, one in enumerate(alone):
    case = doc["cases"][c]
    for key in ("nodes", "elements", "supports"):
        assert case[key] == one[key], (c + 1, key)
    assert case["analysis"]["equilibrium_residual"] == one["analysis"]["equilibrium_residual"]
assert doc["cases"][2]["supports"][4]["prescribed"] == -0.5
# Combinations: the factored sums of the cases, along the bars too.
def near(a, b):
    return abs(a - b) <= 1e-12 * max(1.0, abs(a), abs(b))
for comb in doc["combinations"]:
    f = comb["factors"]
    for p, node in enumerate(comb["nodes"]):
        for k in ("ux", "uy", "rz"):
            assert near(node[k], sum(f[c] * doc["cases"][c]["nodes"][p][k] for c in range(3))), (p, k)
    for e, el in enumerate(comb["elements"]):
        for k in ("M1", "M2", "M", "N", "Q"):
            assert near(el[k], sum(f[c] * doc["cases"][c]["elements"][e][k] for c in range(3))), (e, k)
        for st in el["stations"]:
            at = [next((s for s in doc["cases"][c]["elements"][e]["stations"] if s["x"] == st["x"]), None)
                  for c in range(3)]
            if None in at:
                continue
            assert near(st["M"], sum(f[c] * at[c]["M"] for c in range(3))), (e, st)
# The envelope: least and largest over the combinations.
env = doc["envelope"]
for p in range(len(doc["nodes"])):
    for k in ("ux", "uy", "rz"):
        values = [comb["nodes"][p][k] for comb in doc["combinations"]]
        assert env["min"]["nodes"][p][k] == min(values) and env["max"]["nodes"][p][k] == max(values), (p, k)
for e in range(len(doc["elements"])):
    for comb in doc["combinations"]:
        for st in comb["elements"][e]["stations"]:
            lo = next(s for s in env["min"]["elements"][e]["stations"] if s["x"] == st["x"])
            hi = next(s for s in env["max"]["elements"][e]["stations"] if s["x"] == st["x"])
            assert lo["M"] <= st["M"] <= hi["M"], (e, st)
PY

# The picture of a case and of a combination; a case the scheme lacks.
"$FRAMEPLAN" --analyse "$in" --plot case2.svg --case 2 2>err.txt || fail "--case 2: exit $?: $(cat err.txt)"
"$FRAMEPLAN" --analyse "$in" --plot comb1.svg --combination 1 2>err.txt || fail "--combination 1: exit $?: $(cat err.txt)"
"$FRAMEPLAN" --analyse "$in" --plot case1.svg 2>err.txt || fail "case 1: exit $?"
cmp -s case1.svg case2.svg && fail "case 2 draws as case 1"
cmp -s case1.svg comb1.svg && fail "combination 1 draws as case 1"
rc=0
"$FRAMEPLAN" --analyse "$in" --plot x.svg --case 4 2>err.txt || rc=$?
[ $rc -eq 2 ] || fail "--case 4 of 3: not a usage error"
grep -q "has 3 load cases" err.txt || fail "--case 4: $(cat err.txt)"

# A second block that moves a node: refused, the line named.
python3 - "$in" >moved.RMA <<'PY'
import sys
lines = open(sys.argv[1], "rb").read().split(b"\r\n")
block = 3 + 5 + 4 + 5
k = 3 + block + 1 + 2  # node 3 of the second block
lines[k] = lines[k].replace(b"  500.0", b"  501.0", 1)
sys.stdout.buffer.write(b"\r\n".join(lines))
PY
rc=0
"$FRAMEPLAN" --analyse moved.RMA -o - >/dev/null 2>err.txt || rc=$?
[ $rc -eq 3 ] || fail "moved node: not refused"
grep -q "moved.RMA:24: случай нагружения 2: координаты узла 3" err.txt || fail "moved node: $(cat err.txt)"
exit 0
