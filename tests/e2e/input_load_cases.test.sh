# Load cases and combinations entered in the window. A portal is built with
# keys; load case 1, named "Постоянная", gets a distributed load along the
# beam (a member load); a new case 2, "Ветер", gets a horizontal force at
# the top left; two combinations are entered in the table: 1.35 x case 1
# + 1.5 x case 2, and case 1 - case 2. Analysed; the results menu shows
# case 2, combination 1 and the envelope (pictured), the title row's end
# naming each. Saved, loaded again and saved again: the two files are the
# same to the byte, with both case blocks, the names and the combinations.
# Ctrl-U in the cases menu takes a new case back; deleting case 2 leaves
# case 1 and the combinations with one factor each.
source "$SRC/tests/e2e/lib.sh"
source "$SRC/tests/e2e/input_check.sh"

input_workdir
save_named() { echo "key 4 1"; repeat 12 Backspace; printf 'text %s\nkey Enter\nkey Enter\nkey Esc\n' "$1"; }
{
  echo "key Enter Enter"
  echo "key 1"
  echo "key 4"; value 30; value 30
  kpoint 0 0; kpoint 0 400; kpoint 600 400; kpoint 600 0; echo "key Enter Enter"
  # A pin at (600, 0), where the cursor is; a fixed foot at (0, 0).
  echo "key 7"
  echo "key Q"; value 1; echo "key Q"; value 2
  repeat 6 Left
  echo "key Q"; value 1; echo "key Q"; value 2; echo "key Q"; value 3
  echo "key Enter"
  # Case 1: -1 per unit length along the beam, node 2 to node 3.
  echo "key 8 2"; value -1
  repeat 4 Up; echo "key Q"
  repeat 6 Right; echo "key Q"
  echo "key Enter"
  # The cases menu: case 1 named, a new case 2 named.
  echo "key 5 4"; echo "text Постоянная"; echo "key Enter"
  echo "key 2 4"; echo "text Ветер"; echo "key Enter"
  echo "idle"; echo "snap cases_menu.png"
  echo "key Esc"
  # Case 2: PX 50 at node 2 (0, 400); the cursor is at node 3.
  echo "key 1"; value 50; value 0; value 0
  repeat 6 Left; echo "key Q"; echo "key Enter"
  # Two combinations in the table.
  echo "key 5 6"
  echo "key 1 5"; value 1.35; echo "key 6"; value 1.5
  echo "key 1 6"; value -1
  echo "idle"; echo "snap combinations_menu.png"
  echo "key Esc Esc Esc Esc"
  analyse
  echo "key B"
  echo "key 3"                        # results of the current case, 2
  echo "idle"; echo "snap case2.png"
  echo "key C 2"; value 1             # combination 1
  echo "idle"; echo "snap combination1.png"
  echo "key C 3"                      # the envelope
  echo "idle"; echo "snap envelope.png"
  echo "key 8 H"                      # the bar nearest the cursor: its bounds
  echo "idle"; echo "snap envelope_element.png"
  echo "key Esc Esc"
  echo "key C 1"; value 1             # case 1 again
  echo "idle"; echo "snap case1.png"
  echo "key Esc"
  save_named first
  # Loaded again (the only file), saved again.
  echo "key 4 2 Enter"; echo "key Esc"
  save_named second
  # A new case taken back with Ctrl-U: the file is as before.
  echo "key 1 8 5 2"
  echo "key Ctrl+U"
  echo "key Esc Esc Esc"
  save_named undone
  # Case 2 made the current one (the load made it case 1) and deleted; an
  # N first keeps it.
  echo "key 1 8 5 1"; value 2
  echo "key 5 N 5 Y"
  echo "key Esc Esc Esc"
  save_named deleted
  echo "key 4 3 0"
} > "$dir/script.txt"

run_frameplan "$dir" script.txt
cd "$dir"
for f in first second undone deleted; do [ -f "$f.RMA" ] || fail "$f.RMA was not written"; done
cmp -s first.RMA second.RMA || fail "the file loaded and saved again is not the file saved"
cmp -s first.RMA undone.RMA || fail "Ctrl-U after a new case does not give the scheme before it"

rma_table first.RMA > t.txt
expect_row t.txt C 0 0 4 3 5 2 1
text=$(iconv -f CP866 -t UTF-8 first.RMA | tr -d '\r')
grep -qx '     1 Постоянная' <<< "$text" || fail "case 1 is not named"
grep -qx '     2 Ветер' <<< "$text" || fail "case 2 is not named"
grep -A4 -x ' Сочетания нагрузок' <<< "$text" > comb.txt
printf '%s\n' ' Сочетания нагрузок' '     2     2' '     1     1.350     1.500' '     2     1.000    -1.000' \
  '===============================================' | cmp -s - comb.txt ||
  fail "combinations section: $(cat comb.txt)"

# Without case 2: one case block, its factor gone from both combinations.
rma_table deleted.RMA > d.txt
expect_row d.txt C 0 0 4 3 5 1 1
text=$(iconv -f CP866 -t UTF-8 deleted.RMA | tr -d '\r')
grep -qx '     1 Постоянная' <<< "$text" || fail "case 1 lost its name"
grep -q 'Ветер' <<< "$text" && fail "the deleted case is still named"
grep -A4 -x ' Сочетания нагрузок' <<< "$text" > comb1.txt
printf '%s\n' ' Сочетания нагрузок' '     2     1' '     1     1.350' '     2     1.000' \
  '===============================================' | cmp -s - comb1.txt ||
  fail "combinations after the deletion: $(cat comb1.txt)"
# Case 1's rows are those of the file before.
diff <(grep -v '^[CM]' d.txt) <(awk '/^C/ { next } { print } /^S 5 / { exit }' t.txt) > /dev/null ||
  fail "case 1 changed with the deletion of case 2"

# The batch reads the same cases: case 2's results are those of its load
# alone, and combination 1 is the factored sum (of the factors as kept, 32-bit
# floats).
"$FRAMEPLAN" --analyse first.RMA --json first.json > /dev/null || fail "batch analysis of first.RMA failed"
[ "$(jq '.cases | length' first.json)" = 2 ] || fail "the batch finds $(jq '.cases | length' first.json) cases"
expect_near "case 2 reaction sum X" "$(jq '[.cases[1].supports[] | select(.direction == "X") | .reaction] | add' first.json)" -50 1e-6
m=$(jq '.combinations[0].elements[1].M' first.json)
m1=$(jq '.cases[0].elements[1].M' first.json)
m2=$(jq '.cases[1].elements[1].M' first.json)
expect_near "combination 1 M at mid-beam" "$m" "$(awk -v a="$m1" -v b="$m2" 'BEGIN { printf "%.9f", 1.35000002384185791015625 * a + 1.5 * b }')" 1e-6

compare_golden cases_menu.png load_cases_menu.png
compare_golden combinations_menu.png load_cases_combinations.png
compare_golden case2.png load_cases_case2.png
compare_golden combination1.png load_cases_combination1.png
compare_golden envelope.png load_cases_envelope.png
compare_golden envelope_element.png load_cases_envelope_element.png
for a in case2 combination1 envelope case1; do
  for b in case2 combination1 envelope case1; do
    [ "$a" \< "$b" ] && cmp -s "$a.png" "$b.png" && fail "$a and $b are the same picture"
  done
done
true
