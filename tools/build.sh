#!/usr/bin/env bash
# Sets up a Debian 12 machine for Quarrow and builds everything.
#
#   tools/build.sh               install missing packages, configure, build into build/
#   tools/build.sh --sanitize    the same with ASan+UBSan, into build-sanitize/
#   tools/build.sh --tsan        the same with ThreadSanitizer, into build-tsan/
#   tools/build.sh --clang       the same with clang 14, into build-clang/
#   tools/build.sh --fuzz        libraries instrumented for libFuzzer (clang 14,
#                                ASan+UBSan), into build-fuzz/; tools/fuzz.sh
#                                builds and runs the targets
#
# Safe to run again: packages already present are not touched, and an
# up-to-date build tree only gets Ninja's check.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
mode=release
if [[ "${1:-}" == "--sanitize" ]]; then
  mode=sanitize
  shift
elif [[ "${1:-}" == "--tsan" ]]; then
  mode=tsan
  shift
elif [[ "${1:-}" == "--clang" ]]; then
  mode=clang
  shift
elif [[ "${1:-}" == "--fuzz" ]]; then
  mode=fuzz
  shift
fi

packages=(
  build-essential g++-12 cmake ninja-build ccache pkg-config
  doctest-dev openjdk-17-jdk-headless locales
  libicu-dev libxml2-dev libpcre3-dev zlib1g-dev libc-ares-dev
  libunwind-dev libcap-dev libsodium-dev
  clang-14 libclang-rt-14-dev
  chromium
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done
if ((${#missing[@]})); then
  echo "build.sh: installing ${missing[*]}"
  sudo_cmd=()
  if [[ $(id -u) -ne 0 ]]; then sudo_cmd=(sudo); fi
  export DEBIAN_FRONTEND=noninteractive
  "${sudo_cmd[@]}" apt-get update -qq
  "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# The compiler cache lives outside the clone so fresh clones on this machine reuse it.
export CCACHE_DIR="${CCACHE_DIR:-${HOME}/.cache/quarrow-ccache}"
export CCACHE_BASEDIR="$root"
export CCACHE_NOHASHDIR=1
# Test binaries use a precompiled header; these let ccache cache them.
export CCACHE_SLOPPINESS="${CCACHE_SLOPPINESS:-pch_defines,time_macros,include_file_mtime,include_file_ctime}"
mkdir -p "$CCACHE_DIR"

cxx=g++-12
cc=gcc-12
if [[ $mode == sanitize ]]; then
  build_dir="$root/build-sanitize"
  cmake_args=(-DQUARROW_SANITIZE=ON)
elif [[ $mode == tsan ]]; then
  build_dir="$root/build-tsan"
  cmake_args=(-DQUARROW_TSAN=ON)
elif [[ $mode == clang ]]; then
  build_dir="$root/build-clang"
  cmake_args=()
  cxx=clang++-14
  cc=clang-14
elif [[ $mode == fuzz ]]; then
  build_dir="$root/build-fuzz"
  cmake_args=(-DQUARROW_FUZZ=ON)
  cxx=clang++-14
  cc=clang-14
else
  build_dir="$root/build"
  cmake_args=()
fi

if [[ ! -f "$build_dir/build.ninja" ]]; then
  cmake -S "$root" -B "$build_dir" -G Ninja \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_CXX_COMPILER="$cxx" -DCMAKE_C_COMPILER="$cc" \
    -DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache \
    "${cmake_args[@]}"
fi
cmake --build "$build_dir" "$@"
