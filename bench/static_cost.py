#!/usr/bin/env python3
"""The static run's cost by part, on the pressure plate of
bench/peer_compare.py (the shared cost case cases/perf/plate-100x100-pressure
at N = 100): instructions of each part (valgrind's callgrind, inclusive
counts in millions) and the whole run over its factorisation, and the peak
memory (the largest resident set of the process), against CalculiX's on the
same plate.

  python3 bench/static_cost.py [--sizes=100,200] [--bin=build/bin]
      [--before=OTHER_BIN] [--instructions] [--memory=K] [--times=K]
      [--limit] [--peer=ccx] [--keep=DIR]

--instructions runs each build once under callgrind per size (minutes at
N = 200); --memory=K runs each build K times per size natively, in turn,
and gives the range of the peaks; --times=K runs each build K times per
size natively, in turn, and gives the user, system and processor seconds
of each run (with --peer, the processor time over CalculiX's) and the load
average; --limit runs each build once per size under gdb and gives the
resident set (and its peak so far) as Factorization::factor returns, the
whole run's peak, and that peak over the factorisation's return, the
limit of the method; --peer=ccx runs CalculiX once per size (one thread) for its peak
and its processor time. The model's files are written again just before
every run, as a user's save leaves them. --before names a second program
folder, run in turn with the first, for figures before and after.
"""
import os
import re
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tools"))
from arguments import parser, wholenumber, wholenumbers  # noqa: E402
from peer_compare import STATIC_FLAGS, Derbin, timed, write_ccx_plate, write_derbin_plate  # noqa: E402

# The parts, as the inclusive counts of these functions give them.
PARTS = (
    ("whole run", None),
    ("factorisation (Factorization::factor)", "solver::sparse::Factorization::factor("),
    ("ordering and analysis (Factorization::analyse)", "solver::sparse::Factorization::analyse("),
    ("stiffness stage", "solver::stages::stiffness("),
    ("mass stage", "solver::stages::massmatrix("),
    ("check of the solution (checksolution)", "solver::statics::checksolution("),
    ("  of which round-off forces", "forcesofroundoff("),
    ("solves (Factorization::solve)", "solver::sparse::Factorization::solve("),
    ("mechanism test (unheldmotion)", "solver::statics::unheldmotion("),
    ("nodal forces", "solver::stages::nodalforce("),
    ("stresses (stresswindow)", "solver::stresswindow("),
    ("geometry (geomprops)", "solver::geomprops("),
)


def callgrind(derbin, base, out):
    prefix = ["valgrind", "--tool=callgrind", f"--callgrind-out-file={out}"]
    s, mb, rc, err, cpu = derbin.run(base, STATIC_FLAGS["pressure"], prefix=prefix)
    if rc != 0:
        print(f"  exit status {rc}: {err.strip()[:300]}", flush=True)
    text = subprocess.run(["callgrind_annotate", "--inclusive=yes", "--threshold=100", out],
                          capture_output=True, text=True).stdout
    counts = {}
    total = re.search(r"^\s*([\d,]+) \(100\.0%\)\s+PROGRAM TOTALS", text, re.M)
    counts["whole run"] = int(total.group(1).replace(",", "")) if total else 0
    for name, symbol in PARTS[1:]:
        best = 0
        for line in text.splitlines():
            if symbol in line:
                m = re.match(r"^\s*([\d,]+)", line)
                if m:
                    best = max(best, int(m.group(1).replace(",", "")))
        counts[name] = best
    return counts


def native(derbin, base):
    """User and system seconds and peak kB of one native run of `base`."""
    from peer_compare import rewrite
    rewrite(base)
    with open(os.path.join(derbin.prog, "VOD.CTR"), "w", newline="") as f:
        f.write(f'"{base}"\r\n{STATIC_FLAGS["pressure"]}\r\n')
    env = dict(os.environ, QT_QPA_PLATFORM="offscreen")
    p = subprocess.Popen(["./derbin"], cwd=derbin.prog, env=env, stdin=subprocess.DEVNULL,
                         stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    _, status, ru = os.wait4(p.pid, 0)
    return ru.ru_utime, ru.ru_stime, ru.ru_maxrss, os.waitstatus_to_exitcode(status)


# Run by gdb: the resident set as Factorization::factor starts and returns,
# and the whole run's peak as the process ends (kB, /proc/PID/status).
GDB_LIMIT = r"""
import gdb


def status(what):
    values = {}
    with open(f"/proc/{gdb.selected_inferior().pid}/status") as f:
        for line in f:
            key, _, rest = line.partition(":")
            if key in ("VmRSS", "VmHWM"):
                values[key] = rest.split()[0]
    print(f"LIMIT {what} {values['VmRSS']} {values['VmHWM']}", flush=True)


gdb.execute("set pagination off")
gdb.execute("set confirm off")
entry = gdb.Breakpoint("solver::sparse::Factorization::factor", internal=True)
gdb.execute("catch syscall exit_group")
gdb.execute("run", to_string=True)
while gdb.selected_inferior().pid:
    frame = gdb.selected_frame()
    if frame.name() and "Factorization::factor" in frame.name():
        status("start")
        gdb.execute("finish", to_string=True)
        status("return")
    else:
        status("end")
    gdb.execute("continue", to_string=True)
"""


def limit(derbin, base, root):
    """The resident sets (kB) of a run under gdb: [(rss, peak)] at each
    return of Factorization::factor, and the whole run's peak."""
    script = os.path.join(root, "limit.py")
    with open(script, "w") as f:
        f.write(GDB_LIMIT)
    from peer_compare import rewrite
    rewrite(base)
    with open(os.path.join(derbin.prog, "VOD.CTR"), "w", newline="") as f:
        f.write(f'"{base}"\r\n{STATIC_FLAGS["pressure"]}\r\n')
    env = dict(os.environ, QT_QPA_PLATFORM="offscreen")
    out = subprocess.run(["gdb", "-nx", "-batch", "-x", script, "./derbin"], cwd=derbin.prog, env=env,
                         stdin=subprocess.DEVNULL, capture_output=True, text=True).stdout
    returns, whole = [], 0
    for line in out.splitlines():
        parts = line.split()
        if len(parts) == 4 and parts[0] == "LIMIT":
            if parts[1] == "return":
                returns.append((int(parts[2]), int(parts[3])))
            elif parts[1] == "end":
                whole = max(whole, int(parts[3]))
    return returns, whole


def main(argv):
    here = os.path.dirname(os.path.abspath(__file__))
    p = parser(__doc__)
    p.add_argument("--sizes", type=wholenumbers(), default=[100, 200], metavar="N,...")
    p.add_argument("--bin", default=os.path.join(here, "..", "build", "bin"), metavar="DIR")
    p.add_argument("--before", default="", metavar="DIR")
    p.add_argument("--instructions", action="store_true")
    p.add_argument("--memory", type=wholenumber, default=None, metavar="K")
    p.add_argument("--times", type=wholenumber, default=None, metavar="K")
    p.add_argument("--limit", action="store_true")
    p.add_argument("--peer", default="", metavar="PROGRAM")
    p.add_argument("--keep", default="", metavar="DIR")
    args = p.parse_args(argv)
    root = args.keep or tempfile.mkdtemp(prefix="static_cost_")
    os.makedirs(root, exist_ok=True)
    builds = [("after", os.path.abspath(args.bin))]
    if args.before:
        builds.insert(0, ("before", os.path.abspath(args.before)))
    derbins = {label: Derbin(os.path.join(root, label), folder) for label, folder in builds}
    try:
        for n in args.sizes:
            folder = os.path.join(root, f"pressure{n}")
            if not os.path.isdir(folder):
                os.makedirs(folder)
                write_derbin_plate(folder, n, "pressure")
                write_ccx_plate(folder, n, False, "pressure")
            base = os.path.join(folder, "model")
            print(f"N = {n}", flush=True)
            peer = None
            peercpu = None
            if args.peer:
                ccx = shutil.which(args.peer) or args.peer
                env = dict(os.environ, OMP_NUM_THREADS="1", CCX_NPROC_EQUATION_SOLVER="1",
                           CCX_NPROC_STIFFNESS="1", CCX_NPROC_RESULTS="1")
                s, peer, rc, err, peercpu = timed([ccx, "-i", "plate"], folder, env)
                print(f"  ccx: {peer * 1024:.0f} kB peak, {s:.1f} s, {peercpu:.2f} s processor", flush=True)
            if args.instructions:
                counts = {label: callgrind(derbins[label], base, os.path.join(root, f"cg-{label}-{n}.out"))
                          for label, _ in builds}
                print("  part (millions of instructions)" + "".join(f" | {label:>8}" for label, _ in builds))
                for name, _ in PARTS:
                    print(f"  {name:<48}" + "".join(f" | {counts[label][name] / 1e6:8.0f}" for label, _ in builds))
                factor = PARTS[1][0]
                print(f"  {'whole run / factorisation':<48}" + "".join(
                    f" | {counts[label]['whole run'] / max(counts[label][factor], 1):8.3f}" for label, _ in builds))
            if args.memory:
                peaks = {label: [] for label, _ in builds}
                for _ in range(args.memory):
                    for label, _ in builds:
                        s, mb, rc, err, cpu = derbins[label].run(base, STATIC_FLAGS["pressure"])
                        peaks[label].append(mb * 1024)
                for label, _ in builds:
                    lo, hi = min(peaks[label]), max(peaks[label])
                    ratio = f", {hi / (peer * 1024):.4f} of ccx" if peer else ""
                    print(f"  {label}: peak {lo:.0f}-{hi:.0f} kB{ratio}", flush=True)
            if args.times:
                for _ in range(args.times):
                    for label, _ in builds:
                        user, system, peak, rc = native(derbins[label], base)
                        ratio = f", {(user + system) / peercpu:.3f} of ccx" if peercpu else ""
                        print(f"  {label}: user {user:.2f} s, system {system:.2f} s, processor {user + system:.2f} s"
                              f"{ratio}, peak {peak} kB, exit {rc}, load {os.getloadavg()[0]:.1f}", flush=True)
            if args.limit:
                for label, _ in builds:
                    returns, whole = limit(derbins[label], base, root)
                    if not returns or not whole:
                        print(f"  {label}: no factorisation or no end seen under gdb", flush=True)
                        continue
                    rss, peak = max(returns, key=lambda r: r[1])
                    print(f"  {label}: factorisation returns at {rss} kB (peak so far {peak} kB), whole run "
                          f"{whole} kB: {whole / peak:.4f} of the factorisation's", flush=True)
    finally:
        if not args.keep:
            shutil.rmtree(root, ignore_errors=True)


if __name__ == "__main__":
    main(sys.argv[1:])
