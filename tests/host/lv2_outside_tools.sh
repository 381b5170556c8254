#!/usr/bin/env bash
# Checks the built LV2 bundle with Debian's LV2 tools rather than the framework's own host.
set -euo pipefail
bundle="$1"
uri="$2"
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
ln -s "$bundle" "$tmp/Orvane.lv2"

info="$(LV2_PATH="$tmp" lv2info "$uri")"
echo "$info" | grep -q "Name:[[:space:]]*Orvane" || { echo "lv2info: no plug-in named Orvane"; echo "$info"; exit 1; }
audio_in=$(echo "$info" | grep -c "http://lv2plug.in/ns/lv2core#InputPort" || true)
echo "$info" | grep -A3 -E "Port [0-9]+:" > "$tmp/ports.txt"
n_audio_in=$(grep -B0 -A3 "AudioPort" "$tmp/ports.txt" | grep -c "InputPort" || true)
n_audio_out=$(grep -B0 -A3 "AudioPort" "$tmp/ports.txt" | grep -c "OutputPort" || true)
[ "$n_audio_in" -eq 2 ] && [ "$n_audio_out" -eq 2 ] || { echo "lv2info: expected 2 audio inputs and 2 outputs"; echo "$info"; exit 1; }

ttl="$bundle/dsp.ttl"
for id in width monoBelow safe output trim_low trim_mid trim_high audition auto_match assist_intensity assist_run tuneOn tuneKey pitch; do
  grep -q "<$uri:$id>\|$uri:$id\b\|#$id>\|/$id>" "$ttl" || { echo "dsp.ttl does not declare $id"; exit 1; }
done
params=$(grep -c "a lv2:Parameter" "$ttl" || true)
[ "$params" -ge 14 ] || { echo "dsp.ttl declares $params lv2:Parameters, expected 14"; exit 1; }

validation="$(lv2_validate "$bundle"/*.ttl 2>&1 || true)"
echo "$validation" | tail -n 3
echo "$validation" | grep -q "Found 0 errors" || { echo "lv2_validate reported errors"; exit 1; }
echo "LV2 bundle checks passed"
