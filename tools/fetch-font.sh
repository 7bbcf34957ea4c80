#!/usr/bin/env bash
# Fetches the interface font (Onest, SIL Open Font License 1.1) from the npm
# registry with the ordinary npm client, at the pinned version and checked
# against the pinned integrity, into .deps/fonts/onest/ of the source tree
# (ignored by git: no font file is kept in the repository). Quick when the
# font is there already. Any failure ends with a message and a non-zero exit,
# so that no build goes on without the font.
#
# The package gives the family as static instances, one file per weight; the
# weights the screens ask for are taken: Regular as Onest.ttf (the file the
# program loads by name), Medium, SemiBold and Bold as Onest-<Style>.ttf. Each
# names the family "Onest" with its own weight, so that a text asking for
# Font.DemiBold draws the SemiBold file instead of the Regular one. The
# font's licence (OFL.txt) goes beside them.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/.." && pwd)

package="@expo-google-fonts/onest"
version="0.4.2"
integrity="sha512-BJELCJFIZWmztzxvvzcQ5H6WXXnsdBgN/jhOQZkG4LQ+tYMqAZ6Z3Z7xe9yzbToe+Ul0RJ+hqPzAjkVJqvWVLg=="
# member of the package -> file name here
fonts=(
    "package/400Regular/Onest_400Regular.ttf Onest.ttf"
    "package/500Medium/Onest_500Medium.ttf Onest-Medium.ttf"
    "package/600SemiBold/Onest_600SemiBold.ttf Onest-SemiBold.ttf"
    "package/700Bold/Onest_700Bold.ttf Onest-Bold.ttf"
)
licence="package/LICENSE_FONT"

dest="$root/.deps/fonts/onest"
stamp="$dest/VERSION"
present() {
    [ -s "$dest/OFL.txt" ] && [ "$(cat "$stamp" 2>/dev/null)" = "$package@$version" ] || return 1
    local entry
    for entry in "${fonts[@]}"; do
        [ -s "$dest/${entry#* }" ] || return 1
    done
}
if present; then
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
members=("$licence")
for entry in "${fonts[@]}"; do
    members+=("${entry%% *}")
done
tar -xzf "$tarball" -C "$work" "${members[@]}" || fail "the tarball lacks one of ${members[*]}"

mkdir -p "$dest"
for entry in "${fonts[@]}"; do
    install -m 0644 "$work/${entry%% *}" "$dest/${entry#* }"
done
install -m 0644 "$work/$licence" "$dest/OFL.txt"
echo "$package@$version" >"$stamp"
echo "fetch-font: ${#fonts[@]} weights of Onest and OFL.txt in ${dest#"$root"/}"
