#!/usr/bin/env bash
# The Debian package as a user gets it: unpacked into a scratch root, its
# files where Debian keeps them, its programs run from there on the bundled
# manual (the viewer in a real terminal, inside tmux).
set -euo pipefail
build=${1:-build-deb}
deb=$(ls "$build"/tambo_*.deb | head -n 1)
root=$(mktemp -d)
sock="tambo-deb-$$"
cleanup() { tmux -L "$sock" kill-server 2>/dev/null || true; rm -rf "$root"; }
trap cleanup EXIT
fail() { echo "test-deb: $*" >&2; exit 1; }

dpkg-deb --info "$deb" | grep -q '^ Package: tambo$' || fail "the package is not named tambo"
depends=$(dpkg-deb --field "$deb" Depends)
case $depends in *libc6*) ;; *) fail "no library dependencies computed (Depends: $depends)";; esac
dpkg-deb -x "$deb" "$root"
for f in usr/bin/tambo usr/bin/tambo-build; do [ -x "$root/$f" ] || fail "$f is missing"; done
for f in usr/share/tambo/tambo.tmb usr/share/man/man1/tambo.1 usr/share/man/man1/tambo-build.1 \
         usr/share/bash-completion/completions/tambo usr/share/bash-completion/completions/tambo-build \
         usr/share/zsh/vendor-completions/_tambo; do
  [ -f "$root/$f" ] || fail "$f is missing"
done
# Nothing outside /usr, nothing of the tests or benchmarks.
extra=$(cd "$root" && find . -mindepth 1 -maxdepth 1 ! -name usr)
[ -z "$extra" ] || fail "files outside /usr: $extra"
! (cd "$root" && find . -name '*_tests' -o -name '*bench*' | grep -q .) || fail "tests or benchmarks packaged"

"$root/usr/bin/tambo" --version | grep -q 'Hypertext Viewer Version' || fail "tambo --version"
"$root/usr/bin/tambo-build" --text "$root/usr/share/tambo/tambo.tmb" -o "$root/guide.txt"
grep -q "TAMBO User's Guide" "$root/guide.txt" || fail "tambo-build --text of the bundled manual"

# The installed viewer finds its manual under share/tambo/ and shows it.
mkdir -p "$root/home"
tmux -L "$sock" -f /dev/null new-session -d -x 80 -y 25 \
  "cd '$root/home' && HOME='$root/home' XDG_CONFIG_HOME='$root/home' TAMBOPATH= '$root/usr/bin/tambo' /Q; echo \$? > '$root/rc'; sleep 30"
seen=""
for _ in $(seq 1 100); do
  seen=$(tmux -L "$sock" capture-pane -p 2>/dev/null || true)
  case $seen in *"TAMBO User's Guide - Contents"*) break;; esac
  sleep 0.1
done
case $seen in *"TAMBO User's Guide - Contents"*) ;; *) fail "the installed viewer did not show its manual:
$seen";; esac
tmux -L "$sock" send-keys F10
for _ in $(seq 1 50); do [ -s "$root/rc" ] && break; sleep 0.1; done
[ "$(cat "$root/rc" 2>/dev/null)" = 0 ] || fail "the viewer did not end with 0"
echo "test-deb: $(basename "$deb") unpacks, its programs run and show the bundled manual"
