#!/usr/bin/env bash
# Packs this build with scripts/package and checks what a user gets: each package's
# files, the Debian package's dependencies (and that Debian 13 can satisfy them), the
# shared libraries each binary links against the allowed list, the plug-ins found and
# loaded from an unpacked package by Debian's LV2 tools and the host test, the glibc
# the README promises, and the tarball's install.sh and uninstall.sh in an empty home.
#   check_packages.sh <source dir> <build dir> <host test program>
set -euo pipefail
src="$1"
build="$2"
host_tests="$3"
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
status=0
fail() {
  echo "FAIL $*"
  status=1
}
pass() { echo "PASS $*"; }

ORVANE_BUILD_DIR="$build" bash "$src/scripts/package" --no-build --out "$work/dist"
# shellcheck source=/dev/null
. "$build/package-facts.sh"
dist="$work/dist"
tarball="$dist/orvane-$version-linux-x86_64.tar.gz"
deb="$dist/orvane_${version}_amd64.deb"

if (cd "$dist" && sha256sum --check --quiet SHA256SUMS) && [ "$(wc -l < "$dist/SHA256SUMS")" -eq 2 ]; then
  pass "SHA256SUMS holds both packages' sums"
else
  fail "SHA256SUMS"
fi

# ---- file lists ----------------------------------------------------------------
# Files only (no folders), the version taken out of the tarball's top folder.
tar -tzf "$tarball" | grep -v '/$' | sed "s|^orvane-$version-linux-x86_64/|<top>/|" | sort > "$work/tarball-files"
if diff -u "$here/tarball-files.txt" "$work/tarball-files"; then pass "the tarball's files"; else fail "the tarball's files differ from tarball-files.txt"; fi
dpkg-deb --contents "$deb" | awk '$1 !~ /^d/ { print $NF }' | sed 's|^\./|/|' | sort > "$work/deb-files"
if diff -u "$here/deb-files.txt" "$work/deb-files"; then pass "the Debian package's files"; else fail "the Debian package's files differ from deb-files.txt"; fi

# ---- dependencies ------------------------------------------------------------
depends="$(dpkg-deb --field "$deb" Depends)"
names="$(echo "$depends" | tr ',|' '\n\n' | sed 's/(.*)//; s/[[:space:]]//g' | grep -v '^$' | sort -u)"
echo "Depends: $depends"
if grep -q -- '-dev$' <<< "$names"; then fail "the Debian package depends on a -dev package"; else pass "no -dev package among the dependencies"; fi
for needed in libc6 libstdc++6 libwebkit2gtk-4.1-0 libgtk-3-0; do
  grep -qx "$needed" <<< "$names" || fail "the Debian package does not depend on $needed"
done
# Each dependency's first choice is a real package: the build machine has it installed.
firsts="$(echo "$depends" | tr ',' '\n' | sed 's/|.*//; s/(.*)//; s/[[:space:]]//g' | grep -v '^$')"
unknown=""
for name in $firsts; do
  dpkg-query -W -f='${Status}' "$name" 2>/dev/null | grep -q 'install ok installed' || unknown="$unknown $name"
done
if [ -z "$unknown" ]; then pass "each dependency's first choice is an installed package"; else fail "not installed here:$unknown"; fi

# Debian 13 must satisfy every dependency through one of its choices: a choice is
# lost when Debian 13 renamed the package without providing the old name.
renames="$src/packaging/debian13-renames.txt"
unsatisfied=0
while IFS= read -r group; do
  usable=0
  lost=""
  for choice in $(echo "$group" | tr '|' '\n' | sed 's/(.*)//; s/[[:space:]]//g'); do
    successor="$(awk -v n="$choice" '$1 == n && $3 == "gone" { print $2 }' "$renames")"
    if [ -z "$successor" ]; then usable=1; else lost="$lost $choice (Debian 13 has $successor instead)"; fi
  done
  [ $usable = 1 ] || { fail "Debian 13 cannot satisfy \"$group\":$lost"; unsatisfied=1; }
done < <(echo "$depends" | tr ',' '\n' | sed 's/^[[:space:]]*//; /^$/d')
[ $unsatisfied = 1 ] || pass "no dependency names a package Debian 13 renamed away (packaging/debian13-renames.txt)"

# Where scripts/test-distros has made a Debian 13 root, its package list is the
# better judge: each dependency needs a choice Debian 13 has or provides.
trixie="${ORVANE_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/orvane}/distros/trixie/base"
if [ -d "$trixie/var/lib/apt/lists" ]; then
  mkdir -p "$work/apt-cache"
  in_trixie=(-o "Dir::State::Lists=$trixie/var/lib/apt/lists" -o "Dir::State::status=$trixie/var/lib/dpkg/status"
    -o "Dir::Etc::sourcelist=$trixie/etc/apt/sources.list" -o Dir::Etc::sourceparts=- -o Dir::Etc::preferencesparts=-
    -o "Dir::Cache=$work/apt-cache")
  missing13=""
  while IFS= read -r group; do
    found=0
    for choice in $(echo "$group" | tr '|' '\n' | sed 's/(.*)//; s/[[:space:]]//g'); do
      policy="$(apt-cache "${in_trixie[@]}" policy "$choice" 2>/dev/null || true)"
      providers="$(apt-cache "${in_trixie[@]}" showpkg "$choice" 2>/dev/null | sed -n '/^Reverse Provides:/,$p' | tail -n +2 || true)"
      if grep -q 'Candidate: [^(]' <<< "$policy" || [ -n "$providers" ]; then found=1; fi
    done
    [ $found = 1 ] || missing13="$missing13 \"$group\""
  done < <(echo "$depends" | tr ',' '\n' | sed 's/^[[:space:]]*//; /^$/d')
  if [ -z "$missing13" ]; then pass "Debian 13's package list satisfies every dependency"; else fail "Debian 13's package list lacks$missing13"; fi
fi

# ---- the unpacked Debian package ---------------------------------------------
root="$work/root"
dpkg-deb --extract "$deb" "$root"
for f in "$root/usr/lib/vst3/Orvane.vst3/Contents/x86_64-linux/Orvane.so" "$root/usr/lib/lv2/Orvane.lv2/libOrvane.so" "$root/usr/bin/orvane-standalone"; do
  # The framework patch is in: the web view also opens the runtime packages' names.
  grep -qa 'libwebkit2gtk-4.1.so.0' "$f" || fail "$f does not know WebKitGTK's runtime library name"
done

# Each binary links only the shared libraries the allowed list names for it; any
# other soname is one a user's distribution may not have.
allowed="$src/packaging/allowed-libraries.txt"
strays=0
while IFS= read -r -d '' f; do
  [ "$(od -An -tx1 -N4 "$f" | tr -d ' \n')" = 7f454c46 ] || continue
  binary="$(basename "$f")"
  for soname in $(readelf -d "$f" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p'); do
    if ! awk -v s="$soname" -v b="$binary" '
        $0 !~ /^#/ && $1 == s { n = split($2, only, ","); for (i = 1; i <= n; i++) if (only[i] == "*" || only[i] == b) ok = 1 }
        END { exit ok ? 0 : 1 }' "$allowed"; then
      fail "$binary links $soname, which packaging/allowed-libraries.txt does not allow for it (${f#"$root"})"
      strays=1
    fi
  done
done < <(find "$root" -type f -print0)
[ $strays = 1 ] || pass "every binary links only the libraries packaging/allowed-libraries.txt allows it"

# Whole outputs first: grep -q stops reading early, and a writer's broken pipe would
# fail the pipeline.
listed="$(LV2_PATH="$root/usr/lib/lv2" lv2ls)"
info="$(LV2_PATH="$root/usr/lib/lv2" lv2info "$lv2_uri" || true)"
if grep -qx "$lv2_uri" <<< "$listed" && grep -q "Name:[[:space:]]*Orvane" <<< "$info"; then
  pass "lv2ls and lv2info find the plug-in in the package"
else
  fail "lilv does not find $lv2_uri under the package's /usr/lib/lv2"
fi

export ORVANE_VST3_BUNDLE="$root/usr/lib/vst3/Orvane.vst3" ORVANE_LV2_BUNDLE="$root/usr/lib/lv2/Orvane.lv2"
if "$host_tests" --gtest_filter='BuiltBundles/HostedPlugin.*' --gtest_brief=1; then
  pass "the host test loads and runs the package's VST3 and LV2"
else
  fail "the host test with the package's plug-ins"
fi
# The host test takes the bundles from the environment, not from the build.
if ORVANE_VST3_BUNDLE="$work/none.vst3" "$host_tests" --gtest_filter='BuiltBundles/HostedPlugin.IdentityAndBuses/VST3' >/dev/null 2>&1; then
  fail "the host test ignores ORVANE_VST3_BUNDLE"
fi
unset ORVANE_VST3_BUNDLE ORVANE_LV2_BUNDLE

if [ "$("$root/usr/bin/orvane" params | grep -c .)" -ge 14 ] && [ "$("$root/usr/bin/orvane" --version)" = "orvane $version" ]; then
  pass "the package's command line runs and says its version"
else
  fail "orvane params or orvane --version from the package"
fi

# The README names the oldest glibc the binaries run on; none may ask for a newer one.
needed="$({ find "$root/usr" -type f -print0 | xargs -0 objdump -T 2>/dev/null || true; } | grep -o 'GLIBC_[0-9.]*' | sed 's/GLIBC_//' | sort -uV | tail -n1)"
promised="$(grep -o 'glibc [0-9][0-9.]*' "$src/README.md" | head -n1 | cut -d' ' -f2)"
if [ -n "$promised" ] && [ "$(printf '%s\n%s\n' "$needed" "$promised" | sort -V | tail -n1)" = "$promised" ]; then
  pass "the binaries need glibc $needed; the README says $promised"
else
  fail "the binaries need glibc $needed, the README says ${promised:-nothing}"
fi

# ---- the tarball's install.sh and uninstall.sh -------------------------------
mkdir -p "$work/unpacked" "$work/home/.vst3/Other.vst3"
tar -xzf "$tarball" -C "$work/unpacked"
top="$work/unpacked/orvane-$version-linux-x86_64"
home="$work/home"
(cd "$work" && HOME="$home" PATH="$home/.local/bin:$PATH" sh "$top/install.sh") > "$work/install.log"
installed=("$home/.vst3/Orvane.vst3/Contents/x86_64-linux/Orvane.so" "$home/.lv2/Orvane.lv2/manifest.ttl"
  "$home/.local/bin/orvane" "$home/.local/bin/orvane-standalone")
missing=0
for f in "${installed[@]}"; do [ -e "$f" ] || { echo "not installed: $f"; missing=1; }; done
if [ $missing = 0 ] && HOME="$home" "$home/.local/bin/orvane" params >/dev/null; then
  pass "install.sh puts the plug-ins and programs into the user's folders"
else
  fail "install.sh"
  cat "$work/install.log"
fi
HOME="$home" sh "$top/uninstall.sh" > "$work/uninstall.log"
left="$(cd "$home" && find . -mindepth 1 | sort | tr '\n' ' ')"
if [ "$left" = "./.vst3 ./.vst3/Other.vst3 " ]; then
  pass "uninstall.sh leaves only what was there before"
else
  fail "after uninstall.sh the home holds: $left"
fi
rm -rf "$home/.vst3"
HOME="$home" sh "$top/install.sh" >/dev/null
HOME="$home" sh "$top/uninstall.sh" >/dev/null
if [ -z "$(ls -A "$home")" ]; then pass "install and uninstall into an empty home leave it empty"; else fail "an empty home holds $(ls -A "$home") afterwards"; fi

exit $status
