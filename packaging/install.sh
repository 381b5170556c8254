#!/bin/sh
# Installs Orvane for the current user: the VST3 into ~/.vst3, the LV2 into ~/.lv2,
# the command line (orvane) and the standalone application (orvane-standalone) into
# ~/.local/bin. `./install.sh --uninstall` (or ./uninstall.sh) removes exactly these
# again, and the folders it leaves empty.
set -eu
here="$(cd "$(dirname "$0")" && pwd)"
bin="$HOME/.local/bin"

# What is installed where: "<in this folder> <destination>".
items() {
  printf '%s\n' \
    "Orvane.vst3 $HOME/.vst3/Orvane.vst3" \
    "Orvane.lv2 $HOME/.lv2/Orvane.lv2" \
    "bin/orvane $bin/orvane" \
    "bin/orvane-standalone $bin/orvane-standalone"
}

if [ "${1:-}" = "--uninstall" ]; then
  items | while read -r from to; do
    if [ -e "$to" ] || [ -L "$to" ]; then
      rm -rf "$to"
      echo "removed $to"
    fi
  done
  # Folders the installation may have made, deepest first; only when left empty.
  for dir in "$HOME/.vst3" "$HOME/.lv2" "$bin" "$HOME/.local"; do
    [ -d "$dir" ] && rmdir "$dir" 2>/dev/null || true
  done
  exit 0
fi

items | while read -r from to; do
  mkdir -p "$(dirname "$to")"
  rm -rf "$to"
  cp -R "$here/$from" "$to"
  echo "installed $to"
done

case ":$PATH:" in
  *":$bin:"*) ;;
  *) echo "note: $bin is not on PATH; add it to run orvane and orvane-standalone by name" ;;
esac
if ! { /sbin/ldconfig -p 2>/dev/null || ldconfig -p 2>/dev/null; } | grep -Eq 'libwebkit2gtk-4\.(1\.so\.0|0\.so\.37)'; then
  echo "note: the plug-in's editor needs WebKitGTK; on Debian and Ubuntu: sudo apt install libwebkit2gtk-4.1-0"
fi
