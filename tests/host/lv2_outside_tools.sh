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
# One line per port listing its classes, e.g. " ...#AudioPort ...#InputPort".
ports="$(echo "$info" | awk '/^[[:space:]]*Port [0-9]+:/ { if (seen) print classes; classes = ""; seen = 1 }
                             /lv2core#(AudioPort|InputPort|OutputPort|ControlPort)/ { classes = classes " " $NF }
                             END { if (seen) print classes }')"
n_audio_in=$(echo "$ports" | grep "AudioPort" | grep -c "InputPort" || true)
n_audio_out=$(echo "$ports" | grep "AudioPort" | grep -c "OutputPort" || true)
[ "$n_audio_in" -eq 2 ] && [ "$n_audio_out" -eq 2 ] || { echo "lv2info: found $n_audio_in audio inputs and $n_audio_out outputs, expected 2 and 2"; echo "$info"; exit 1; }

# The factory presets, as lilv lists them for a host: every one under its label. The
# names come from the preset table's JSON writer when the build has it.
presets="$(echo "$info" | awk '/^[[:space:]]*Presets:/ { on = 1; next } on && /^[[:space:]]*$/ { exit } on { sub(/^[[:space:]]+/, ""); print }')"
if [ -n "${3:-}" ]; then
  expected="$("$3" presets | grep -o '"name":"[^"]*"' | sed 's/^"name":"//; s/"$//')"
  [ -n "$expected" ] || { echo "no factory presets from $3"; exit 1; }
  if [ "$(echo "$presets" | sort)" != "$(echo "$expected" | sort)" ]; then
    echo "lv2info lists the presets:"; echo "$presets"; echo "expected:"; echo "$expected"; exit 1
  fi
else
  [ "$(echo "$presets" | grep -c .)" -ge 6 ] || { echo "lv2info lists too few presets:"; echo "$presets"; exit 1; }
fi

ttl="$bundle/dsp.ttl"
for id in width monoBelow safe output trim_low trim_mid trim_high audition auto_match assist_intensity assist_run tuneOn tuneKey pitch; do
  grep -qE "^plug:$id\b|<$uri:$id>" "$ttl" || { echo "dsp.ttl does not declare $id"; exit 1; }
done
params=$(grep -c "a lv2:Parameter" "$ttl" || true)
[ "$params" -ge 14 ] || { echo "dsp.ttl declares $params lv2:Parameters, expected 14"; exit 1; }

validation="$(lv2_validate "$bundle"/*.ttl 2>&1 || true)"
summary="$(echo "$validation" | grep -E "^Found [0-9]+ errors")"
echo "$summary"
# The one kind of report tolerated: enumeration/toggled hints on the plug-in's own
# parameters. Hosts read them to show choices and switches as such, although the
# LV2 vocabulary defines port properties for ports only.
unexpected="$(echo "$validation" | awk -v uri="$uri:" '
  /^error:/ { if (block != "") print block; block = $0; lines = 0; next }
  block != "" && lines < 3 { block = block "|" $1; lines++ }
  END { if (block != "") print block }' |
  grep -v -F "error: Subject not in domain <http://lv2plug.in/ns/lv2core#Port>|$uri:" || true)"
unexpected="$(echo "$unexpected" | grep -v "lv2core#portProperty|http://lv2plug.in/ns/lv2core#\(enumeration\|toggled\)" | grep . || true)"
tolerated="$(echo "$validation" | grep -c "^error: Subject not in domain <http://lv2plug.in/ns/lv2core#Port>" || true)"
if [ -n "$unexpected" ]; then
  echo "lv2_validate reported errors:"; echo "$unexpected"; exit 1
fi
echo "$summary" | grep -qE "^Found ${tolerated} errors" || { echo "lv2_validate: error count does not match the tolerated hints ($tolerated)"; echo "$validation"; exit 1; }
echo "LV2 bundle checks passed ($tolerated parameter hints tolerated)"
