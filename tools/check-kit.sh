#!/usr/bin/env bash
# The plug-in kit as a plug-in's author meets it: installs the build (BUILD_DIR, default build/) into a fresh
# prefix, builds the example plug-in from a copy of its sources against that prefix alone, once through the CMake
# package and once through pkg-config, and once more through the CMake package of the two Debian packages
# unpacked into a fresh root; and checks each result: the binding layer's symbols and the example's two records
# exported and nothing else, libc alone needed at run time, and the installed zova-host's list, call and check
# passing on it. Two broken copies must be refused at build time: one whose RECORDS names a record its sources
# lack, one that needs the C++ runtime. Prints what failed and exits 1, or one line per build that passed.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${BUILD_DIR:-$root/build}"
bash "$root/tools/setup.sh" pkgconf

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
prefix="$work/prefix"
cmake --install "$build" --prefix "$prefix" > "$work/install.log"
# The sources outside the tree, so that nothing can reach the tree's headers or build.
cp -r "$root/examples/byte_tools" "$work/source"

failures=0
fail() {
  echo "check-kit: $*" >&2
  failures=$((failures + 1))
}

# Every defined dynamic symbol, demangled, one a line, sorted.
exports_of() { nm -DC --defined-only "$1" | cut -d' ' -f3- | LC_ALL=C sort; }

# What the example must export: what the codec plug-in exports less the codec's own records, plus the example's.
codec_records='^(Encode|Decode)(Base64|QuotedPrintable|URLComponent)Method$'
exports_of "$build/bin/zova_codecs.so" | grep -Ev "$codec_records" > "$work/binding-layer.txt"
printf '%s\n' ReverseBytesMethod CountByteMethod | cat - "$work/binding-layer.txt" | LC_ALL=C sort > "$work/expected.txt"

# check_plugin <how it was built> <plug-in file> <zova-host to load it with>
check_plugin() {
  local how="$1" plugin="$2" before=$failures
  local -a zova_host=("$3")
  if ! exports_of "$plugin" | diff -u "$work/expected.txt" - > "$work/exports.diff"; then
    fail "$how: the exports differ from the binding layer's and the two records (- missing, + extra):"
    grep '^[-+][^-+]' "$work/exports.diff" >&2 || true
  fi
  local needed
  needed="$(readelf -d "$plugin" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p' | tr '\n' ' ')"
  [ "$needed" = "libc.so.6 " ] || fail "$how: needs $needed at run time, not libc.so.6 alone"

  local listed
  listed="$("${zova_host[@]}" --plugin "$plugin" list)"
  [ "$listed" = $'ReverseBytes(data As String) As String\nCountByte(data As String, byte As Integer = 10) As String' ] ||
    fail "$how: zova-host list gave: $listed"
  # Each call: arguments, then the result expected on standard output.
  local -a calls=(
    "ReverseBytes abc|cba"
    "ReverseBytes |"
    "CountByte banana 97|3"
    "CountByte @$work/source/functions.cpp 1|0"
  )
  local entry arguments expected got
  for entry in "${calls[@]}"; do
    arguments="${entry%|*}" expected="${entry##*|}"
    # shellcheck disable=SC2086  # the arguments are words
    got="$("${zova_host[@]}" --plugin "$plugin" call $arguments < /dev/null)" || true
    [ "$got" = "$expected" ] || fail "$how: zova-host call $arguments gave \"$got\", not \"$expected\""
  done
  got="$(printf 'one\ntwo\n' | "${zova_host[@]}" --plugin "$plugin" call CountByte)" || true
  [ "$got" = 2 ] || fail "$how: CountByte of two lines on standard input gave \"$got\", not 2"
  if ! "${zova_host[@]}" --plugin "$plugin" check > "$work/check.txt" 2>&1; then
    fail "$how: zova-host check failed:"
    cat "$work/check.txt" >&2
  fi
  [ $failures -eq $before ] && echo "check-kit: $how: exports, libc alone, list, call and check pass"
  return 0
}

# build_with_cmake <how> <prefix>: through the CMake package, found under the prefix and nowhere else.
build_with_cmake() {
  local how="$1" prefix="$2" build
  build="$(mktemp -d "$work/build.XXXXXX")"
  if cmake -S "$work/source" -B "$build" -DCMAKE_PREFIX_PATH="$prefix" -DCMAKE_FIND_USE_PACKAGE_REGISTRY=OFF \
       > "$work/configure.log" 2>&1 && cmake --build "$build" > "$work/build.log" 2>&1; then
    local found
    found="$(sed -n 's/^ZovaPlugin_DIR:PATH=//p' "$build/CMakeCache.txt")"
    case "$found" in
      "$prefix"/*) check_plugin "$how" "$build/byte_tools.so" "$prefix/bin/zova-host" ;;
      *) fail "$how: find_package found the kit in $found, not under $prefix" ;;
    esac
  else
    fail "$how: the example does not build against the installed kit:"
    cat "$work/configure.log" "$work/build.log" >&2
  fi
}

build_with_cmake "find_package(ZovaPlugin 1.0), cmake --install" "$prefix"

# Through pkg-config: its flags, and the version script made from the installed template by hand.
pc=(env PKG_CONFIG_PATH= PKG_CONFIG_LIBDIR="$(dirname "$(find "$prefix" -name zova-plugin.pc)")" pkg-config)
mkdir -p "$work/pc-build"
template="$("${pc[@]}" --variable=exporttemplate zova-plugin)"
sed 's/@ZOVA_PLUGIN_RECORDS@/ReverseBytesMethod; CountByteMethod;/' "$template" > "$work/pc-build/exports.map"
# shellcheck disable=SC2046  # pkg-config's output is words
if g++ -o "$work/pc-build/byte_tools.so" $("${pc[@]}" --cflags zova-plugin) "$work/source/functions.cpp" \
     "$work/source/records.cpp" $("${pc[@]}" --libs zova-plugin) \
     "-Wl,--version-script=$work/pc-build/exports.map" 2> "$work/pc-build.log"; then
  check_plugin "pkg-config zova-plugin, cmake --install" "$work/pc-build/byte_tools.so" "$prefix/bin/zova-host"
else
  fail "the example does not build with pkg-config's flags:"
  cat "$work/pc-build.log" >&2
fi

# expect_refused <what> <text the build must print> <sed script for CMakeLists.txt> [file to add, its text]: a copy
# of the example, broken as said, must fail to build, saying why, and leave no plug-in behind.
expect_refused() {
  local what="$1" expected="$2" edit="$3" broken
  broken="$(mktemp -d "$work/broken.XXXXXX")"
  cp -r "$work/source/." "$broken/source"
  sed -i "$edit" "$broken/source/CMakeLists.txt"
  [ $# -lt 5 ] || printf '%s\n' "$5" > "$broken/source/$4"
  if cmake -S "$broken/source" -B "$broken/build" -DCMAKE_PREFIX_PATH="$prefix" > "$broken/log" 2>&1 &&
     cmake --build "$broken/build" >> "$broken/log" 2>&1; then
    fail "$what: the build passed"
  elif ! grep -q "$expected" "$broken/log"; then
    fail "$what: the build failed without saying \"$expected\":"
    cat "$broken/log" >&2
  elif [ -e "$broken/build/byte_tools.so" ]; then
    fail "$what: the refused plug-in was left in the build"
  else
    echo "check-kit: $what: refused"
  fi
}
expect_refused "a record named in RECORDS that the sources lack" "CountBytesMethod: undefined version" \
  's/RECORDS ReverseBytesMethod CountByteMethod/RECORDS ReverseBytesMethod CountBytesMethod/'
expect_refused "a plug-in that needs the C++ runtime" "needs libstdc++.so.6," \
  's/SOURCES functions.cpp records.cpp/SOURCES functions.cpp records.cpp counter.cpp/' \
  counter.cpp 'int* NewCounter() { return new int(0); }'

# The two Debian packages, unpacked into a fresh root as dpkg would lay them out.
if (cd "$build" && cpack -G DEB -B "$work/packages" > "$work/cpack.log" 2>&1); then
  for package in "$work"/packages/*.deb; do dpkg-deb -x "$package" "$work/root"; done
  build_with_cmake "find_package(ZovaPlugin 1.0), the .deb packages" "$work/root/usr"
else
  fail "cpack could not make the packages:"
  cat "$work/cpack.log" >&2
fi

[ $failures -eq 0 ] || exit 1
