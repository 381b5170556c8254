#!/bin/sh
# The web view's helper process, and the WebKit processes under it, end with the
# process that owns the editor, however that process ends. The Standalone, started by
# its bare name as a desktop starts it, opens its editor; once its page is up it is
# killed (SIGKILL, as a host crash) or told to end (SIGTERM), and every process of
# that web view must be gone within a few seconds.
# Usage: helper-ends-with-host.sh STANDALONE
set -u

if [ "${1:-}" != --inside ]; then
    exec xvfb-run -a -s "-screen 0 1280x800x24" sh "$0" --inside "$@"
fi
standalone="$2"
passed=0
failed=0
home="$(mktemp -d)"
trap 'rm -rf "$home"' EXIT

# Every descendant of a process, by walking /proc's parent links.
descendants() {
    for stat in /proc/[0-9]*/stat; do
        pid="${stat#/proc/}"; pid="${pid%/stat}"
        # the parent is the fourth field, after the command in parentheses
        ppid="$(sed 's/^.*) [A-Za-z] \([0-9]*\).*$/\1/' "$stat" 2>/dev/null)" || continue
        echo "$pid $ppid"
    done | awk -v root="$1" '
        { parent[$1] = $2 }
        END { found = 1; mark[root] = 1
              while (found) { found = 0
                  for (p in parent) if (! (p in mark) && (parent[p] in mark)) { mark[p] = 1; found = 1 } }
              for (p in mark) if (p != root) print p }'
}

# A process that still runs: present and not a zombie.
alive() {
    [ -r "/proc/$1/stat" ] && ! sed 's/^.*) \([A-Za-z]\).*$/\1/' "/proc/$1/stat" 2>/dev/null | grep -q Z
}

for signal in KILL TERM; do
    # By its bare name from PATH, in another folder, as a shell or a desktop entry starts it.
    (cd "$home" && HOME="$home" PATH="$(dirname "$standalone"):$PATH" exec setsid "$(basename "$standalone")") >/dev/null 2>&1 &
    host=$!
    # Up once the helper has started a WebKit process of its own for the page.
    helper=""
    tree=""
    tries=0
    while [ "$tries" -lt 600 ]; do
        tree="$(descendants "$host")"
        helper=""
        for pid in $tree; do
            tr '\0' ' ' < "/proc/$pid/cmdline" 2>/dev/null | grep -q -- --juce-gtkwebkitfork-child && helper="$pid"
        done
        if [ -n "$helper" ] && [ -n "$(descendants "$helper")" ]; then break; fi
        tries=$((tries + 1))
        sleep 0.1
    done
    if [ -z "$helper" ]; then
        echo "FAIL SIG$signal: the editor's web view never started"
        failed=$((failed + 1))
        kill -KILL -- "-$host" 2>/dev/null
        wait "$host" 2>/dev/null
        continue
    fi

    # Everything the web view has started by now: the helper and WebKit's processes.
    tree="$(descendants "$host")"
    kill "-$signal" "$host"
    wait "$host" 2>/dev/null
    left="$tree"
    tries=0
    while [ -n "$left" ] && [ "$tries" -lt 50 ]; do
        still=""
        for pid in $left; do alive "$pid" && still="$still $pid"; done
        left="$still"
        [ -n "$left" ] || break
        tries=$((tries + 1))
        sleep 0.1
    done
    if [ -z "$left" ]; then
        echo "ok SIG$signal: the web view's $(echo $tree | wc -w) processes ended with the host"
        passed=$((passed + 1))
    else
        echo "FAIL SIG$signal: still running 5 s after the host ended:"
        for pid in $left; do echo "  $pid $(tr '\0' ' ' < "/proc/$pid/cmdline" 2>/dev/null | cut -c1-100)"; done
        failed=$((failed + 1))
        for pid in $left; do kill -KILL "$pid" 2>/dev/null; done
    fi
    kill -KILL -- "-$host" 2>/dev/null
done

echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
