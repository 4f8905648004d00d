#!/usr/bin/env bash
# The zsh completion of pipette parses (zsh -n) and, loaded by compinit from a directory on
# $fpath, defines the function _pipette for the command pipette.
#   bash zsh_completion_test.sh SCRIPT
set -euo pipefail
script=$1
if ! command -v zsh >/dev/null; then
  echo "zsh_completion_test: skipped: no zsh (Debian package zsh)"
  exit 77
fi
zsh -n "$script"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$script" "$work/_pipette"
bound=$(HOME=$work zsh -f -c "fpath=($work \$fpath); autoload -Uz compinit; compinit -u -d $work/dump
  print -r -- \$_comps[pipette]")
if [ "$bound" != "_pipette" ]; then
  echo "zsh_completion_test: compinit binds pipette to [$bound], not _pipette" >&2
  exit 1
fi
echo "zsh_completion_test: the script parses and completes pipette"
