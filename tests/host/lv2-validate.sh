#!/usr/bin/env bash
# Validates the built LV2 bundle's metadata with lv2_validate. The errors that
# come from JUCE's generated descriptions, which the project cannot change,
# are allowed here one by one; any other error fails.
set -uo pipefail
bundle="$1"

output=$(lv2_validate "$bundle"/*.ttl 2>&1)
errors=$(printf '%s\n' "$output" | awk '
    /^error:/ { if (block != "") print block; block = $0; next }
    /^(warning|Skipping|Found)/ { if (block != "") print block; block = ""; next }
    block != "" { gsub(/^[ \t]+/, ""); if ($0 != "") block = block " | " $0 }
    END { if (block != "") print block }')

allowed=(
    # JUCE's ui.ttl lists ui:noUserResize (a feature) under extension data.
    'lv2core#ExtensionData> | .*:UI | .*lv2core#extensionData | .*ui#noUserResize'
    # JUCE's ui.ttl lists opts:interface (extension data) as an optional feature.
    'lv2core#Feature> | .*:UI | .*lv2core#optionalFeature | .*options#interface'
    # JUCE's dsp.ttl marks a choice parameter (a patch parameter, not a port)
    # as lv2:enumeration, which hosts read as "offer its names in a menu".
    'lv2core#Port> | .*:[A-Z_]+ | .*lv2core#portProperty | .*lv2core#enumeration'
)

status=0
while IFS= read -r line; do
    [ -n "$line" ] || continue
    ok=0
    for pattern in "${allowed[@]}"; do
        if printf '%s\n' "$line" | grep -Eq -- "$pattern"; then ok=1; break; fi
    done
    if [ $ok -eq 1 ]; then
        echo "allowed: $line"
    else
        echo "ERROR:   $line"
        status=1
    fi
done <<<"$errors"

printf '%s\n' "$output" | tail -n 1
exit $status
