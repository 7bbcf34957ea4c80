#!/usr/bin/env bash
# Fetches the interface font (Onest, SIL Open Font License 1.1) from the npm
# registry with the ordinary npm client, at the pinned version and checked
# against the pinned integrity, into .deps/fonts/onest/ of the source tree
# (ignored by git: no font file is kept in the repository). Quick when the
# font is there already. Any failure ends with a message and a non-zero exit,
# so that no build goes on without the font.
#
# The package gives the family as static instances; its Regular instance is
# taken as the one font file (Onest.ttf), with the font's licence (OFL.txt)
# beside it.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/.." && pwd)

package="@expo-google-fonts/onest"
version="0.4.2"
integrity="sha512-BJELCJFIZWmztzxvvzcQ5H6WXXnsdBgN/jhOQZkG4LQ+tYMqAZ6Z3Z7xe9yzbToe+Ul0RJ+hqPzAjkVJqvWVLg=="
member="package/400Regular/Onest_400Regular.ttf"
licence="package/LICENSE_FONT"

dest="$root/.deps/fonts/onest"
stamp="$dest/VERSION"
if [ -s "$dest/Onest.ttf" ] && [ -s "$dest/OFL.txt" ] && [ "$(cat "$stamp" 2>/dev/null)" = "$package@$version" ]; then
    exit 0
fi

fail() {
    echo "fetch-font: $*" >&2
    echo "fetch-font: the interface font is needed to build; run tools/install-deps.sh again once npm reaches its registry" >&2
    exit 1
}

command -v npm >/dev/null 2>&1 || fail "npm is not installed (Debian package npm)"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
echo "fetch-font: fetching $package@$version"
(cd "$work" && npm pack --silent "$package@$version" >pack.out 2>pack.err) \
    || fail "npm pack $package@$version failed: $(tail -3 "$work/pack.err")"
tarball="$work/$(tail -1 "$work/pack.out")"
[ -f "$tarball" ] || fail "npm pack gave no tarball"
got="sha512-$(openssl dgst -sha512 -binary "$tarball" | base64 -w0)"
[ "$got" = "$integrity" ] || fail "$package@$version does not match its pinned integrity (got $got)"
tar -xzf "$tarball" -C "$work" "$member" "$licence" || fail "the tarball lacks $member or $licence"

mkdir -p "$dest"
install -m 0644 "$work/$member" "$dest/Onest.ttf"
install -m 0644 "$work/$licence" "$dest/OFL.txt"
echo "$package@$version" >"$stamp"
echo "fetch-font: Onest.ttf and OFL.txt in ${dest#"$root"/}"
