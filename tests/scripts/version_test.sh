#!/usr/bin/env bash
# The version the builds carry (cmake/Version.cmake), over trees of each kind: a git tree (the
# commit from git), a source archive made by git archive (the commit git wrote into VERSION,
# through the repository's own .gitattributes), a tree with neither (the number alone), and
# VERSION files that name no version (a clear error, no build).
set -euo pipefail
repo=$(cd "$(dirname "$0")/../.." && pwd)
probe=$repo/tests/scripts/version_probe.cmake
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

# Prints what the build would carry from the tree DIR, or "error: ..." with CMake's message.
version_of() {
    local out
    if out=$(cmake -DQUILLARION_VERSION_TREE="$1" -P "$probe" 2>&1); then
        sed -n 's/^-- //p' <<< "$out"
    else
        echo "error: $(tr -s ' \n' ' ' <<< "$out")"
    fi
}
expect() {
    local what=$1 got=$2 want=$3
    if [[ $got == $want ]]; then
        echo "ok: $what"
    else
        echo "FAIL: $what: got '$got', want '$want'"
        failures=$((failures + 1))
    fi
}
tree() {  # tree NAME CONTENT: a folder whose VERSION holds CONTENT (printf format)
    mkdir -p "$work/$1"
    # shellcheck disable=SC2059
    printf "$2" > "$work/$1/VERSION"
    echo "$work/$1"
}

# The repository's own VERSION, committed in a fresh repository with its .gitattributes.
git_tree=$work/git
mkdir "$git_tree"
cp "$repo/VERSION" "$repo/.gitattributes" "$git_tree/"
number=$(head -n 1 "$repo/VERSION")
git -C "$git_tree" init -q
git -C "$git_tree" -c user.name=test -c user.email=test@example.invalid add VERSION .gitattributes
git -C "$git_tree" -c user.name=test -c user.email=test@example.invalid commit -qm version
commit=$(git -C "$git_tree" rev-parse --short HEAD)
expect "a git tree: the number and git's commit" "$(version_of "$git_tree")" \
    "version=$number ($commit)|numbers=${number//./,},0"

mkdir "$work/archive"
git -C "$git_tree" archive HEAD | tar -x -C "$work/archive"
expect "a git archive: the commit git wrote into VERSION" "$(sed -n 2p "$work/archive/VERSION")" "$commit"
expect "a git archive: the number and that commit" "$(version_of "$work/archive")" \
    "version=$number ($commit)|numbers=${number//./,},0"

cases=(
    # VERSION's content            what the build carries
    '1.0.0\n$Format:%%h$\n'       'version=1.0.0|numbers=1,0,0,0'
    '1.0.0\n'                     'version=1.0.0|numbers=1,0,0,0'
    '2.10.300\nabc1234\n'         'version=2.10.300 (abc1234)|numbers=2,10,300,0'
    '1.0.0'                       'version=1.0.0|numbers=1,0,0,0'
    '1.0\n'                       "error: *the first line, '1.0', is not a version MAJOR.MINOR.PATCH*"
    'v1.0.0\n'                    "error: *'v1.0.0', is not a version*"
    '1.0.0-rc1\n'                 "error: *'1.0.0-rc1', is not a version*"
    '1.01.0\n'                    "error: *'1.01.0', is not a version*"
    '1.0.70000\n'                 "error: *'1.0.70000', is not a version*"
    '\n1.0.0\n'                   "error: *is not a version*"
    ''                            "error: *is not a version*"
)
for ((i = 0; i < ${#cases[@]}; i += 2)); do
    dir=$(tree "case$i" "${cases[i]}")
    expect "no git, VERSION '${cases[i]}'" "$(version_of "$dir")" "${cases[i + 1]}"
done
mkdir "$work/none"
expect "no VERSION" "$(version_of "$work/none")" "error: *VERSION is missing*"

[ $failures = 0 ]
