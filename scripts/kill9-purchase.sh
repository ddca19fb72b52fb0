#!/usr/bin/env bash
# A purchase under kill -9. Each round gives a fresh store some coins and
# starts `swaystack --buy`, then kills it: every other round in the middle of
# the purchase (SWAYSTACK_PURCHASE_PAUSE_MS holds it between its writes and its
# commit until the kill lands), the others at a random moment. After every kill
# the store must pass SQLite's integrity check, nothing may have been moved
# aside, and the purchase must be all or nothing: either the coins are as they
# were and the item is neither owned nor worn, or the price is taken, the item
# owned and worn. A last round lets the purchase finish and checks it was kept.
#
#   scripts/kill9-purchase.sh [N]        (default 40 rounds)
#
# Environment:
#   SWAYSTACK_BUILD   build folder under build/ (default release)
#   SWAYSTACK_BIN     the game executable (overrides SWAYSTACK_BUILD)
#   KILL9_SEED        seed of the kill moments (default: the clock)
set -uo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
rounds="${1:-40}"
if ! [[ "$rounds" =~ ^[1-9][0-9]*$ ]]; then
    echo "usage: scripts/kill9-purchase.sh [N]   (N rounds, default 40)" >&2
    exit 2
fi
game="${SWAYSTACK_BIN:-$here/build/${SWAYSTACK_BUILD:-release}/swaystack}"
if [ ! -x "$game" ]; then echo "kill9-purchase.sh: no executable $game (build it first)" >&2; exit 2; fi
RANDOM="${KILL9_SEED:-$$}"
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
item=outfit-sunset price=400 code=3 coins=1000

# check.py DIR: "bought", "untouched" or what is wrong.
cat > "$tmp/check.py" <<'PY'
import glob, os, sqlite3, sys
d, coins, price, item, code = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), sys.argv[4], int(sys.argv[5])
path = os.path.join(d, "settings.db")
if glob.glob(path + ".corrupt-*"):
    print("moved aside"); sys.exit(0)
db = sqlite3.connect(path)
check = db.execute("PRAGMA integrity_check").fetchone()[0]
if check != "ok":
    print("corrupt: " + check); sys.exit(0)
rows = dict(db.execute("SELECT key, value FROM settings").fetchall())
have, owned, worn = rows.get("CoinsSaved", 0), rows.get("Owned." + item, 0), rows.get("ChosenOutfit", 0)
if have == coins and owned == 0 and worn != code:
    print("untouched")
elif have == coins - price and owned == 1 and worn == code:
    print("bought")
else:
    print("torn purchase: coins %d, owned %d, worn %d" % (have, owned, worn))
PY

seed_store() {  # a store of the game's own making, then the coins
    mkdir -p "$1"
    "$game" --shop --data-dir "$1" > /dev/null || return 1
    python3 -c "import sqlite3,sys; db=sqlite3.connect(sys.argv[1]); db.execute(\"INSERT OR REPLACE INTO settings(key, value) VALUES('CoinsSaved', $coins)\"); db.commit()" "$1/settings.db"
}

bad=0 untouched=0 bought=0 mid=0
for ((r = 1; r <= rounds; r++)); do
    dir="$tmp/round$r"
    seed_store "$dir" || { echo "round $r: cannot make the store"; bad=$((bad + 1)); continue; }
    if ((r % 2)); then
        # Held between the writes and the commit: kill once it says so.
        SWAYSTACK_PURCHASE_PAUSE_MS=5000 "$game" --buy "$item" --data-dir "$dir" > /dev/null 2> "$tmp/err" &
        pid=$!
        for ((w = 0; w < 500; w++)); do grep -q "committing in" "$tmp/err" && break; sleep 0.01; done
        grep -q "committing in" "$tmp/err" && mid=$((mid + 1))
    else
        "$game" --buy "$item" --data-dir "$dir" > /dev/null 2>&1 &
        pid=$!
        sleep "0.0$((RANDOM % 10))"
    fi
    kill -9 "$pid" 2> /dev/null
    wait "$pid" 2> /dev/null
    result="$(python3 "$tmp/check.py" "$dir" $coins $price $item $code)"
    case "$result" in
        untouched) untouched=$((untouched + 1)) ;;
        bought) bought=$((bought + 1)) ;;
        *) bad=$((bad + 1)); echo "round $r: $result" ;;
    esac
    # A mid-purchase kill must leave it undone.
    if ((r % 2)) && [ "$result" != untouched ]; then bad=$((bad + 1)); echo "round $r: killed before its commit, yet $result"; fi
done

# And once to the end: kept, and refused the second time for want of coins.
dir="$tmp/whole"
seed_store "$dir"
"$game" --buy "$item" --data-dir "$dir" > /dev/null || { echo "a whole purchase failed"; bad=$((bad + 1)); }
[ "$(python3 "$tmp/check.py" "$dir" $coins $price $item $code)" = bought ] || { echo "a whole purchase was not kept"; bad=$((bad + 1)); }
"$game" --buy outfit-gold --data-dir "$dir" > /dev/null 2>&1
rc=$?
[ "$rc" -eq 9 ] || { echo "a purchase beyond the coins exited $rc, not 9"; bad=$((bad + 1)); }

echo "purchase: $rounds kills ($mid between writes and commit), $untouched left untouched, $bought bought, $bad wrong"
if [ "$bad" -ne 0 ]; then echo "kill9-purchase.sh: FAILED"; exit 1; fi
echo "kill9-purchase.sh: every killed purchase was all or nothing"
