#!/usr/bin/env python3
"""What the open editor costs: CPU time of every process a real LV2 host starts.

Runs, under a private Xvfb and a private JACK server on its dummy driver
(48 kHz, 512 frames), each of these hosts:

  orvane-editor   jalv.gtk3 showing the plug-in's own editor (the web view)
  orvane-no-ui    jalv without any editor (the audio processing alone)
  calf-editor     jalv.gtk3 showing Calf Stereo Tools' GTK editor, the reference
  calf-no-ui      jalv running Calf Stereo Tools without an editor
  baseline-editor with --baseline: the editor of another build (before a change)
  NAME-editor     with --variant NAME=DIR: the editor of one more build (trials side by side)

with each of these inputs (--cases):

  silence         nothing connected: the plug-in hears zeros, as with the transport stopped
  music           a stereo mix (the command line's demo mix, or --music FILE) looped
  tones           two tones of different pitch left and right

Each host runs in its own session and process group; once its window has had
time to come up, the user and system CPU time (/proc/<pid>/stat) of every
process in the group, and of every descendant, is measured over the window.
The host, and any of its helpers, are ended by their ids afterwards. Each
scenario runs --repeat times, interleaved, and the medians are printed.

  python3 bench/editor_cpu.py [--bundle DIR] [--baseline DIR] [--cases silence,music]
                              [--music FILE] [--seconds 20] [--repeat 3]

Needs Debian's jalv, jackd2, calf-plugins and sndfile-tools (`bash scripts/setup --bench`).

Only the given bundle and the LV2 specification bundles are visible to the
hosts (a private LV2_PATH and an empty HOME), so an installed copy never
stands in for the build under test.
"""

import argparse
import os
import signal
import statistics
import subprocess
import sys
import tempfile
import time
from pathlib import Path

ORVANE_URI = "https://kestrima.example/plugins/orvane"
CALF_URI = "http://calf.sourceforge.net/plugins/StereoTools"
SYSTEM_LV2 = Path("/usr/lib/lv2")
TICK = os.sysconf("SC_CLK_TCK")
HERE = Path(__file__).resolve().parent


def die(msg):
    print("editor_cpu: " + msg, file=sys.stderr)
    sys.exit(1)


def cpu_ticks(pid):
    """utime + stime of one process in clock ticks, or None when it is gone."""
    try:
        raw = Path(f"/proc/{pid}/stat").read_text()
    except OSError:
        return None
    # The command name may hold spaces and parentheses: split after the last ')'.
    fields = raw[raw.rindex(")") + 2:].split()
    return int(fields[11]) + int(fields[12])


def thread_ticks(pid):
    """utime + stime per thread name of one process."""
    out = {}
    try:
        tasks = list(Path(f"/proc/{pid}/task").iterdir())
    except OSError:
        return out
    for task in tasks:
        try:
            raw = (task / "stat").read_text()
        except OSError:
            continue
        name = raw[raw.index("(") + 1:raw.rindex(")")]
        fields = raw[raw.rindex(")") + 2:].split()
        out[name] = out.get(name, 0) + int(fields[11]) + int(fields[12])
    return out


def wakeups(pid):
    """Context switches of all of one process's threads: how often it slept and was woken."""
    total = 0
    try:
        tasks = list(Path(f"/proc/{pid}/task").iterdir())
    except OSError:
        return None
    for task in tasks:
        try:
            for line in (task / "status").read_text().splitlines():
                if line.startswith(("voluntary_ctxt_switches:", "nonvoluntary_ctxt_switches:")):
                    total += int(line.split()[1])
        except OSError:
            continue
    return total


def stat_fields(pid):
    try:
        raw = Path(f"/proc/{pid}/stat").read_text()
    except OSError:
        return None
    name = raw[raw.index("(") + 1:raw.rindex(")")]
    rest = raw[raw.rindex(")") + 2:].split()
    return {"name": name, "ppid": int(rest[1]), "pgid": int(rest[2])}


def members(leader):
    """Every live process in the leader's group, plus every descendant of the leader."""
    table = {}
    for entry in Path("/proc").iterdir():
        if entry.name.isdigit():
            f = stat_fields(int(entry.name))
            if f:
                table[int(entry.name)] = f
    found = {pid for pid, f in table.items() if f["pgid"] == leader}
    grew = True
    while grew:
        grew = False
        for pid, f in table.items():
            if pid not in found and f["ppid"] in found:
                found.add(pid)
                grew = True
    return {pid: table[pid]["name"] for pid in found}


def label(pid, name, leader, leader_name):
    if pid == leader:
        return f"host ({name})"
    if name == leader_name:
        return f"helper ({name} child)"
    # The framework's web-view helper runs from a temporary copy with a random name.
    if name.startswith("temp_"):
        return "web view helper (temp_*)"
    return name


def alive(pid):
    try:
        return "State:\tZ" not in Path(f"/proc/{pid}/status").read_text()
    except OSError:
        return False


def end_group(proc, seen):
    """Ends the host's group and every helper it started, by id."""
    pids = (set(seen) | set(members(proc.pid))) - {proc.pid}
    for sig in (signal.SIGTERM, signal.SIGKILL):
        try:
            os.killpg(proc.pid, sig)
        except ProcessLookupError:
            pass
        for pid in pids:
            if alive(pid):
                os.kill(pid, sig)
        try:
            proc.wait(timeout=5)
        except subprocess.TimeoutExpired:
            continue
        deadline = time.time() + 5
        while time.time() < deadline and any(alive(p) for p in pids):
            time.sleep(0.1)
        if not any(alive(p) for p in pids):
            break
    left = [p for p in pids if alive(p)]
    if left:
        die(f"processes outlived their host: {left}")


def lv2_dirs(tmp, bundle, folder="lv2-orvane"):
    """A spec-only folder plus one folder per plug-in, for a private LV2_PATH."""
    specs = tmp / "lv2-specs"
    specs.mkdir()
    for b in sorted(SYSTEM_LV2.iterdir()):
        manifest = b / "manifest.ttl"
        if manifest.exists() and "lv2:Plugin" not in manifest.read_text(errors="replace"):
            (specs / b.name).symlink_to(b)
    orvane = tmp / folder
    orvane.mkdir()
    (orvane / bundle.name).symlink_to(bundle.resolve())
    calf = tmp / "lv2-calf"
    calf.mkdir()
    (calf / "calf.lv2").symlink_to(SYSTEM_LV2 / "calf.lv2")
    return specs, orvane, calf


def jack_ports(env, client, kind="input"):
    """The client's ports of one kind ("input" or "output"), in the server's order."""
    out = subprocess.run(["jack_lsp", "-p", client], env=env, capture_output=True, text=True).stdout
    ports, current = [], None
    for line in out.splitlines():
        if not line.startswith("\t"):
            current = line.strip()
        elif current and kind in line and current.startswith(client + ":"):
            ports.append(current)
    return ports


def wait_for(what, test, timeout):
    deadline = time.time() + timeout
    while time.time() < deadline:
        value = test()
        if value:
            return value
        time.sleep(0.2)
    die(f"timed out waiting for {what}")


def run_scenario(name, argv, env, settle, seconds, sources, threads=False):
    client = "orvbench"
    proc = subprocess.Popen(argv, env=env, stdin=subprocess.PIPE,
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, start_new_session=True)
    seen = {}
    try:
        ins = wait_for(f"{name}'s audio inputs", lambda: jack_ports(env, client)[:2] if len(jack_ports(env, client)) >= 2
                       else None, 30)
        # The input's two channels reach the plug-in's audio inputs (its first two input ports).
        for src, dst in zip(sources, sorted(ins)[:2]):
            subprocess.run(["jack_connect", src, dst], env=env, check=True)
        time.sleep(settle)
        if proc.poll() is not None:
            die(f"{name}: the host ended early")
        before = {}
        threads_before = {}
        woken_before = {}
        for pid, pname in members(proc.pid).items():
            t = cpu_ticks(pid)
            if t is not None:
                before[pid] = t
                seen[pid] = pname
                threads_before[pid] = thread_ticks(pid)
                woken_before[pid] = wakeups(pid)
        t0 = time.monotonic()
        time.sleep(seconds)
        after = {}
        woken_after = {}
        for pid, pname in members(proc.pid).items():
            t = cpu_ticks(pid)
            if t is not None:
                after[pid] = t
                seen[pid] = pname
                woken_after[pid] = wakeups(pid)
        elapsed = time.monotonic() - t0
        leader_name = seen.get(proc.pid, "")
        if threads:
            # Where each process spends its time, thread by thread (for profiling).
            for pid in after:
                now = thread_ticks(pid)
                was = threads_before.get(pid, {})
                busy = sorted(((100.0 * (v - was.get(k, 0)) / TICK / elapsed, k) for k, v in now.items()), reverse=True)
                print(f"    {label(pid, seen[pid], proc.pid, leader_name)}: " +
                      ", ".join(f"{k} {v:.2f}" for v, k in busy[:6] if v > 0))
        shares = {}
        # Wake-ups per second of the host process alone: what an idle editor costs it is
        # mostly how often its threads are woken, a count that load elsewhere does not blur.
        woken = None
        for pid, t in after.items():
            key = label(pid, seen[pid], proc.pid, leader_name)
            shares[key] = shares.get(key, 0.0) + 100.0 * (t - before.get(pid, 0)) / TICK / elapsed
            if pid == proc.pid and woken_after.get(pid) is not None and woken_before.get(pid) is not None:
                woken = (woken_after[pid] - woken_before[pid]) / elapsed
        gone = set(before) - set(after)
        if gone:
            print(f"  ({name}: {len(gone)} process(es) ended during the window and are not counted)")
        return shares, woken
    finally:
        end_group(proc, seen)


def demo_mix(tmp):
    """The command line's demo mix, made by the build's own program."""
    program = HERE.parent / "build/release/cli/orvane"
    if not program.exists():
        die(f"no {program} to make the demo mix (build the 'orvane' target, or give --music FILE)")
    subprocess.run([str(program), "make-demo", "mix.wav"], cwd=tmp, check=True, stdout=subprocess.DEVNULL)
    return tmp / "mix.wav"


def start_source(case, env, server, music, started):
    """Starts the case's input and returns its two output ports (none for silence)."""
    if case == "silence":
        return []
    if case == "tones":
        argv, client = ["jack_simple_client", "tones", server], "tones"
    else:
        # Looped for good.
        argv, client = ["sndfile-jackplay", "--loop=0", str(music)], "jackplay"
    proc = subprocess.Popen(argv, env=env, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                            stderr=subprocess.DEVNULL, start_new_session=True)
    started.append(proc)
    ports = wait_for(f"the {case} input", lambda: jack_ports(env, client, "output")[:2]
                     if len(jack_ports(env, client, "output")) >= 2 else None, 15)
    return ports


def stop(proc):
    try:
        os.killpg(proc.pid, signal.SIGTERM)
    except ProcessLookupError:
        pass
    try:
        proc.wait(timeout=5)
    except subprocess.TimeoutExpired:
        os.killpg(proc.pid, signal.SIGKILL)
        proc.wait()


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--bundle", default=str(HERE.parent / "build/release/Orvane_artefacts/Release/LV2/Orvane.lv2"))
    ap.add_argument("--baseline", help="another build's LV2 bundle, whose editor runs interleaved with this one's")
    ap.add_argument("--variant", action="append", default=[], metavar="NAME=DIR",
                    help="one more build's LV2 bundle whose editor runs interleaved as NAME-editor (repeatable)")
    ap.add_argument("--cases", default="silence,music", help="comma-separated inputs: silence, music, tones")
    ap.add_argument("--music", help="a stereo sound file to loop for the music case (default: the demo mix)")
    ap.add_argument("--seconds", type=float, default=20.0)
    ap.add_argument("--settle", type=float, default=10.0, help="seconds between start and measurement")
    ap.add_argument("--repeat", type=int, default=3)
    ap.add_argument("--only", help="comma-separated scenarios to run")
    ap.add_argument("--threads", action="store_true", help="also print each process's busiest threads")
    args = ap.parse_args()

    bundle = Path(args.bundle)
    if not (bundle / "manifest.ttl").exists():
        die(f"no LV2 bundle at {bundle} (build the Orvane_LV2 target)")
    cases = [c for c in args.cases.split(",") if c]
    for c in cases:
        if c not in ("silence", "music", "tones"):
            die(f"unknown case {c}")

    with tempfile.TemporaryDirectory(prefix="orvane-editor-cpu-") as t:
        tmp = Path(t)
        home = tmp / "home"
        home.mkdir()
        runtime = tmp / "run"
        runtime.mkdir(mode=0o700)
        specs, orvane_dir, calf_dir = lv2_dirs(tmp, bundle)
        if args.baseline:
            baseline = Path(args.baseline)
            if not (baseline / "manifest.ttl").exists():
                die(f"no LV2 bundle at {baseline}")
            baseline_dir = tmp / "lv2-baseline"
            baseline_dir.mkdir()
            (baseline_dir / bundle.name).symlink_to(baseline.resolve())
        variants = {}
        for v in args.variant:
            vname, _, vdir = v.partition("=")
            if not vname or not (Path(vdir) / "manifest.ttl").exists():
                die(f"--variant wants NAME=DIR with an LV2 bundle in DIR, not {v}")
            folder = tmp / f"lv2-variant-{vname}"
            folder.mkdir()
            (folder / bundle.name).symlink_to(Path(vdir).resolve())
            variants[f"{vname}-editor"] = folder
        music = None
        if "music" in cases:
            music = Path(args.music).resolve() if args.music else demo_mix(tmp)
        server = f"orvbench{os.getpid()}"

        env = dict(os.environ)
        for k in ("LV2_PATH", "DISPLAY", "WAYLAND_DISPLAY"):
            env.pop(k, None)
        env.update(HOME=str(home), XDG_RUNTIME_DIR=str(runtime), XDG_CONFIG_HOME=str(home / ".config"),
                   XDG_CACHE_HOME=str(home / ".cache"), XDG_DATA_HOME=str(home / ".local/share"),
                   JACK_DEFAULT_SERVER=server, JACK_NO_AUDIO_RESERVATION="1", NO_AT_BRIDGE="1")

        scenarios = {
            "orvane-editor": (["jalv.gtk3", "-n", "orvbench", ORVANE_URI], f"{specs}:{orvane_dir}"),
            "orvane-no-ui": (["jalv", "-n", "orvbench", ORVANE_URI], f"{specs}:{orvane_dir}"),
            "calf-editor": (["jalv.gtk3", "-n", "orvbench", CALF_URI], f"{specs}:{calf_dir}"),
            "calf-no-ui": (["jalv", "-n", "orvbench", CALF_URI], f"{specs}:{calf_dir}"),
        }
        if args.baseline:
            scenarios["baseline-editor"] = (["jalv.gtk3", "-n", "orvbench", ORVANE_URI], f"{specs}:{baseline_dir}")
        for vname, folder in variants.items():
            scenarios[vname] = (["jalv.gtk3", "-n", "orvbench", ORVANE_URI], f"{specs}:{folder}")
        if args.only:
            scenarios = {k: v for k, v in scenarios.items() if k in args.only.split(",")}
        results = {(c, k): [] for c in cases for k in scenarios}
        host_wakeups = {(c, k): [] for c in cases for k in scenarios}

        started = []
        try:
            rfd, wfd = os.pipe()
            xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(wfd), "-screen", "0", "1280x800x24", "-nolisten", "tcp"],
                                    pass_fds=(wfd,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                                    start_new_session=True)
            started.append(xvfb)
            os.close(wfd)
            display = b""
            while not display.endswith(b"\n"):
                chunk = os.read(rfd, 16)
                if not chunk:
                    die("Xvfb did not start")
                display += chunk
            os.close(rfd)
            env["DISPLAY"] = ":" + display.decode().strip()

            jack = subprocess.Popen(["jackd", "-n", server, "-d", "dummy", "-r", "48000", "-p", "512"], env=env,
                                    stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, start_new_session=True)
            started.append(jack)
            subprocess.run(["jack_wait", "-s", server, "-w", "-t", "15"], env=env, check=True,
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

            for case in cases:
                sources = start_source(case, env, server, music, started)
                for r in range(args.repeat):
                    for name, (argv, lv2_path) in scenarios.items():
                        shares, woken = run_scenario(name, argv, dict(env, LV2_PATH=lv2_path), args.settle,
                                                     args.seconds, sources, args.threads)
                        results[(case, name)].append(shares)
                        if woken is not None:
                            host_wakeups[(case, name)].append(woken)
                        print(f"{case} run {r + 1} {name}: total {sum(shares.values()):.2f} %  " +
                              "  ".join(f"{k} {v:.2f}" for k, v in sorted(shares.items())) +
                              (f"  (host woken {woken:.0f}/s)" if woken is not None else ""), flush=True)
                if sources:
                    stop(started.pop())
        finally:
            for p in reversed(started):
                stop(p)

    print(f"\nshare of one core, median of {args.repeat} runs of {args.seconds:g} s each:")
    for case in cases:
        print(f"\n{case}:")
        totals = {}
        for name in scenarios:
            runs = results[(case, name)]
            keys = sorted({k for s in runs for k in s})
            totals[name] = statistics.median(sum(s.values()) for s in runs)
            woken = host_wakeups[(case, name)]
            print(f"  {name}: total {totals[name]:.2f} %" +
                  (f", host process woken {statistics.median(woken):.0f} times a second" if woken else ""))
            for k in keys:
                print(f"      {k:<34} {statistics.median(s.get(k, 0.0) for s in runs):6.2f} %")
        if "orvane-editor" in totals and "orvane-no-ui" in totals:
            print(f"  the editor alone (orvane-editor minus orvane-no-ui): "
                  f"{totals['orvane-editor'] - totals['orvane-no-ui']:.2f} %")
        if "orvane-editor" in totals and "calf-editor" in totals:
            # A native editor that costs next to nothing would make any ratio meaningless.
            calf = max(totals["calf-editor"], 1.0)
            print(f"  ratio orvane-editor / calf-editor (Calf counted as at least 1 %): "
                  f"{totals['orvane-editor'] / calf:.2f}")
        if "orvane-no-ui" in totals and totals.get("calf-no-ui"):
            print(f"  ratio orvane-no-ui / calf-no-ui: {totals['orvane-no-ui'] / totals['calf-no-ui']:.2f}")
        for vname in variants:
            if vname in totals and "calf-editor" in totals:
                print(f"  ratio {vname} / calf-editor (Calf at least 1 %): "
                      f"{totals[vname] / max(totals['calf-editor'], 1.0):.2f}")
        if "orvane-editor" in totals and totals.get("baseline-editor"):
            print(f"  ratio orvane-editor / baseline-editor: {totals['orvane-editor'] / totals['baseline-editor']:.2f}")
            if "calf-editor" in totals:
                print(f"  ratio baseline-editor / calf-editor (Calf at least 1 %): "
                      f"{totals['baseline-editor'] / max(totals['calf-editor'], 1.0):.2f}")


if __name__ == "__main__":
    main()
