#!/usr/bin/env bash
# Checks the .deb as a user and a packager would: lintian, the desktop entries,
# the user unit, the manual page, and the installed program (dpkg -i, or
# dpkg -x where installing is not possible) on a card linked into its drive map.
# Usage: check.sh PACKAGE.deb. Prints PASS/FAIL/SKIP per check and a total.
set -uo pipefail
deb=$(realpath "$1")
work=$(mktemp -d)
passed=0 failed=0 skipped=0 installed=""
export LC_ALL=C.UTF-8 MTOOLS_SKIP_CHECK=1

cleanup() {
  [ -n "$installed" ] && dpkg -r zelvan >/dev/null 2>&1
  rm -rf "$work"
}
trap cleanup EXIT

pass() { echo "PASS: $1"; passed=$((passed + 1)); }
fail() { echo "FAIL: $1"; [ -n "${2:-}" ] && sed 's/^/    /' <<<"$2"; failed=$((failed + 1)); }
skip() { echo "SKIP: $1 ($2)"; skipped=$((skipped + 1)); }
check() {  # check NAME COMMAND...: passes when the command does
  local name=$1 out
  shift
  if out=$("$@" 2>&1); then pass "$name"; else fail "$name" "$out"; fi
}

# Where the package's files are: installed, or extracted beside the checks.
root=$work/root
dpkg -x "$deb" "$root"
if [ "$(id -u)" -eq 0 ] && ! dpkg-query -W zelvan >/dev/null 2>&1 &&
  dpkg -i "$deb" >"$work/dpkg.log" 2>&1; then
  installed=1 prefix=""
  pass "dpkg -i installs the package"
else
  prefix=$root
  skip "dpkg -i" "not root, zelvan already installed, or dpkg -i failed: using dpkg -x"
fi
bin=$prefix/usr/bin/zelvan

lint=$(lintian -I --pedantic "$deb" 2>&1 | grep -v 'running with root privileges')
if [ -z "$lint" ]; then pass "lintian finds nothing, hints included"; else fail "lintian" "$lint"; fi
hint=$(desktop-file-validate "$prefix/usr/share/applications/zelvan.desktop" 2>&1)
if [ -z "$hint" ]; then pass "desktop-file-validate: no hint on the desktop entry"; else fail "desktop-file-validate" "$hint"; fi
check "desktop-file-validate: the autostart example" \
  desktop-file-validate "$prefix/usr/share/doc/zelvan/examples/zelvan-autostart.desktop"
for size in 16 32 48 256; do
  png=$prefix/usr/share/icons/hicolor/${size}x${size}/apps/zelvan.png
  check "the ${size}px icon is a ${size}x${size} PNG" \
    grep -q "PNG image data, $size x $size" <(file "$png")
done

unit=$prefix/usr/lib/systemd/user/zelvan.service
if [ -n "$installed" ]; then
  verify_unit=$unit verify_opts=()
else  # the extracted program, and no manual page to look up
  verify_unit=$work/zelvan.service verify_opts=(--man=no)
  sed "s|/usr/bin/zelvan|$bin|" "$unit" >"$verify_unit"
fi
if out=$(systemd-analyze "${verify_opts[@]}" verify "$verify_unit" 2>&1); then
  pass "systemd-analyze verify: the user unit"
elif grep -q 'Failed to initialize manager\|Failed to lookup RuntimeDirectory' <<<"$out"; then
  skip "systemd-analyze verify" "no systemd manager can run here: ${out##*$'\n'}"
else
  fail "systemd-analyze verify: the user unit" "$out"
fi

man_out=$(MANWIDTH=80 man -l "$prefix/usr/share/man/man1/zelvan.1.gz" 2>"$work/man.err")
if [ -n "$man_out" ] && [ ! -s "$work/man.err" ] &&
  grep -q 'DRIVE LETTERS' <<<"$man_out" && grep -q 'SERIALFILTER' <<<"$man_out" &&
  grep -q 'HEADLESS USE' <<<"$man_out" && grep -q 'ZVL12.ini' <<<"$man_out"; then
  pass "man -l renders zelvan(1) with its drive letters, settings, headless use and files"
else
  fail "man -l renders zelvan(1)" "$(cat "$work/man.err")"
fi

# The README and the manual page are written apart: every option, settings key,
# section and file the README names must be in the page too.
readme=$prefix/usr/share/doc/zelvan/README.md
page=$(MANROFFOPT=-rHY=0 MANWIDTH=200 man -l "$prefix/usr/share/man/man1/zelvan.1.gz" 2>/dev/null |
  sed 's/[‐−]/-/g')
if [ -s "$readme" ]; then
  missing=$(grep -oE -- '--[a-z][a-z-]*|zelvan -[A-Za-z]\b|\b[A-Z][A-Z0-9_]*(-nn)?=|\[[A-Z]+\]|ZVL12\.[a-z]+' "$readme" |
    sed -e 's/^zelvan //' -e 's/-nn=$/-/' -e 's/=$//' | sort -u |
    while read -r name; do grep -qF -- "$name" <<<"$page" || echo "$name"; done)
  if [ -z "$missing" ]; then
    pass "the manual page names every option, key, section and file the README names"
  else
    fail "the manual page lacks what the README names" "$missing"
  fi
else
  fail "the README is installed in /usr/share/doc/zelvan"
fi
if compgen -G "$prefix/usr/share/doc/zelvan/examples/*.rules" >/dev/null; then
  pass "the polkit rule example is installed"
else
  skip "the polkit rule example" "the package holds none"
fi
check "the scalable icon is an SVG" \
  grep -q 'SVG' <(file "$prefix/usr/share/icons/hicolor/scalable/apps/zelvan.svg")
version=$(dpkg-deb -f "$deb" Version)
check "zelvan --version prints the package's version" grep -qx "zelvan $version" <("$bin" --version)
check "the manual page carries the package's version" grep -q "zelvan $version" <<<"$page"
check "zelvan --help lists the options" grep -q -- '-C, --folder DIR' <("$bin" --help)

mkdir "$work/empty"
status=0
(cd "$work/empty" && "$bin" --no-such-option >"$work/unknown.log" 2>&1) || status=$?
if [ "$status" -eq 2 ] && [ -z "$(ls -A "$work/empty")" ] &&
  grep -q "unknown option '--no-such-option'" "$work/unknown.log"; then
  pass "an unknown option: exit status 2, nothing made"
else
  fail "an unknown option: exit status $status" "$(cat "$work/unknown.log"; ls -A "$work/empty")"
fi

# The main job, headless: started with -C from elsewhere, a FAT card linked
# into DIR/drives once it is up, both backups made, SIGTERM saves and ends it.
# run_backup NAME DIR ROOT COMMAND...: runs COMMAND (the program) with DIR as
# its working folder and checks the backups it wrote under ROOT.
run_backup() {
  local name=$1 dir=$2 root=$3 log=$work/$1.log pid i zvk tree status=0
  shift 3
  mkdir -p "$dir/drives" "$work/media-$name" "$work/extract-$name"
  local img=$work/media-$name/card.img
  mkfs.fat -C "$img" 16384 -F 16 -i 1A2B3C4D -n PKGCARD >/dev/null
  printf 'written by the package check\n' >"$work/media-$name/note.txt"
  mmd -i "$img" ::/DCIM
  mcopy -i "$img" "$work/media-$name/note.txt" ::/DCIM/NOTE.TXT
  mcopy -s -n -m -i "$img" '::/*' "$work/extract-$name/"
  printf '[ZELVAN]\r\nDRV-04=1\r\n' >"$dir/ZVL12.ini"
  (cd "$work/empty" && exec env -u DISPLAY -u WAYLAND_DISPLAY "$@" 2>"$log") &
  pid=$!
  for i in $(seq 300); do grep -q '起動中' "$log" && break; kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
  ln -s "$img" "$dir/drives/E:"
  for i in $(seq 600); do
    zvk=$(find "$root/PKGCARD/1A2B-3C4D" -maxdepth 1 -name '*.ZVK' ! -perm -u+w 2>/dev/null | head -1)
    tree=$(find "$root/PKGCARD/1A2B-3C4D" -mindepth 2 -maxdepth 2 -type d -name E 2>/dev/null | head -1)
    [ -n "$zvk" ] && [ -n "$tree" ] && diff -r "$work/extract-$name" "$tree" >/dev/null 2>&1 && break
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  kill -TERM "$pid" 2>/dev/null
  wait "$pid" || status=$?
  if [ -n "$zvk" ] && cmp -s -i 256:0 "$zvk" "$img" && [ -n "$tree" ] &&
    diff -r "$work/extract-$name" "$tree" >/dev/null && [ "$status" -eq 0 ] &&
    grep -q '^DEFDIR=' "$dir/ZVL12.ini" && [ -z "$(ls -A "$work/empty")" ]; then
    pass "$name: image = the card (cmp), files = mcopy's (diff -r), SIGTERM saved and ended it (0)"
  else
    fail "$name (exit status $status)" "$(cat "$log"; find "$dir" "$work/empty" | sort)"
  fi
}
run_backup "zelvan -C DIR backs up a card headless" "$work/cards" "$work/cards/BACKUP" \
  "$bin" -C "$work/cards"

# The user unit's own command line and environment, in a scratch home.
exec_start=$(sed -n 's/^ExecStart=//p' "$unit")
unit_env=$(sed -n 's/^Environment=//p' "$unit")
if [ "$exec_start" = "/usr/bin/zelvan --data-folder" ] && [ "$unit_env" = "QT_QPA_PLATFORM=offscreen" ]; then
  run_backup "the user unit's command works in the data folder, the backups in Zelvan at home" \
    "$work/home/.local/share/zelvan" "$work/home/Zelvan" \
    env HOME="$work/home" XDG_DATA_HOME= XDG_CONFIG_HOME= QT_QPA_PLATFORM=offscreen "$bin" --data-folder
else
  fail "the user unit runs 'zelvan --data-folder' headless" "ExecStart=$exec_start Environment=$unit_env"
fi

echo "package check: $passed passed, $failed failed, $skipped skipped"
[ "$failed" -eq 0 ]
