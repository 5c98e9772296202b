#!/usr/bin/env bash
# The npm packages the tests use, never the program: the Frictionless reference libraries that
# validate an export's datapackage.json and its files (datapackage 1.1, tableschema 1.12).
#   node-tools.sh path      prints the node_modules folder they are installed in
#   node-tools.sh install   installs them there unless they are there already
# The folder is a cache outside the source tree: ORVEX_NODE_TOOLS, or orvex/node-tools under
# XDG_CACHE_HOME (default ~/.cache).
set -euo pipefail
dir="${ORVEX_NODE_TOOLS:-${XDG_CACHE_HOME:-$HOME/.cache}/orvex/node-tools}"
packages=(datapackage@1.1 tableschema@1.12)
case "${1:-}" in
  path) echo "$dir/node_modules" ;;
  install)
    [ -f "$dir/node_modules/datapackage/package.json" ] &&
      [ -f "$dir/node_modules/tableschema/package.json" ] && exit 0
    if ! command -v npm >/dev/null; then
      echo "npm is missing: the data package test will be skipped" >&2
      exit 0
    fi
    echo "Installing for the tests: ${packages[*]} into $dir"
    mkdir -p "$dir"
    # A failed download leaves the build working; the data package test then names what is missing.
    (cd "$dir" && npm install --no-audit --no-fund --silent --prefix "$dir" "${packages[@]}" >/dev/null) ||
      echo "warning: could not install ${packages[*]}; the data package test will fail until it can" >&2
    ;;
  *) echo "usage: node-tools.sh path|install" >&2; exit 2 ;;
esac
