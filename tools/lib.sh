# Shell helpers shared by the scripts in tools/.  A script sets TOOL (its name
# in messages) and sources this file:
#   TOOL=soak; . "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
# It then has tools_dir and repo_root, and the functions below.

tools_dir=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
repo_root=$(cd "$tools_dir/.." && pwd)

# die MESSAGE: the message on stderr, exit with DIE_STATUS (default 3, a setup error).
die() { echo "${TOOL:-tools}: $*" >&2; exit "${DIE_STATUS:-3}"; }

# usage: the script's header comment (from its second line to the first line
# that is no comment), without the comment signs.
usage() { awk 'NR > 1 && !/^#/ { exit } NR > 1 { sub(/^# ?/, ""); print }' "$0"; }

# as_root COMMAND...: as root (sudo when not root and sudo is there).
as_root() { if [[ $(id -u) -eq 0 ]]; then "$@"; elif command -v sudo >/dev/null; then sudo "$@"; else "$@"; fi; }

# find_program NAME: its path on PATH or in /usr/games; nothing (status 1) when missing.
find_program() {
    if command -v "$1" 2>/dev/null; then return 0; fi
    if [[ -x /usr/games/$1 ]]; then echo "/usr/games/$1"; return 0; fi
    return 1
}

# ensure_packages PACKAGE[:PROGRAM]...: apt-get install of the packages whose
# program (default: the package's name) is not found.
ensure_packages() {
    local need=() entry
    for entry in "$@"; do
        find_program "${entry#*:}" >/dev/null || need+=("${entry%%:*}")
    done
    ((${#need[@]})) || return 0
    echo "$TOOL: installing ${need[*]}"
    as_root apt-get update -qq || die "apt-get update failed"
    as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${need[@]}" >/dev/null ||
        die "apt-get install ${need[*]} failed"
    for entry in "$@"; do
        find_program "${entry#*:}" >/dev/null || die "${entry#*:} not found after the install"
    done
}

# ensure_engine BINARY: builds the engine (Release, CMake, -j1) into BINARY's
# folder when BINARY is missing; prints BINARY as an absolute path.
ensure_engine() {
    local binary=$1 build_dir
    case $binary in /*) ;; *) binary=$PWD/$binary ;; esac
    if [[ ! -x $binary ]]; then
        build_dir=$(dirname "$binary")
        echo "$TOOL: $binary missing, building it in $build_dir" >&2
        cmake -S "$repo_root" -B "$build_dir" -DCMAKE_BUILD_TYPE=Release >/dev/null &&
            cmake --build "$build_dir" -j1 --target tarvolen >/dev/null || die "build failed"
        [[ -x $binary ]] || die "the build did not produce $binary"
    fi
    echo "$binary"
}

# out_folder GIVEN PREFIX: GIVEN (created) when set, else a new folder
# PREFIX.XXXXXX in the temporary folder; printed as an absolute path.
out_folder() {
    local folder=$1
    if [[ -n $folder ]]; then
        mkdir -p "$folder" || die "cannot create $folder"
    else
        folder=$(mktemp -d "${TMPDIR:-/tmp}/$2.XXXXXX") || die "mktemp failed"
    fi
    (cd "$folder" && pwd)
}
