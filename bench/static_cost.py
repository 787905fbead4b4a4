#!/usr/bin/env python3
"""The static run's cost by part, on the pressure plate of
bench/peer_compare.py (the shared cost case cases/perf/plate-100x100-pressure
at N = 100): instructions of each part (valgrind's callgrind, inclusive
counts in millions) and the whole run over its factorisation, and the peak
memory (the largest resident set of the process), against CalculiX's on the
same plate.

  python3 bench/static_cost.py [--sizes=100,200] [--bin=build/bin]
      [--before=OTHER_BIN] [--instructions] [--memory=K] [--times=K]
      [--limit] [--aims=K] [--peer=ccx] [--keep=DIR]

--instructions runs each build once under callgrind per size (minutes at
N = 200; the C library's heap as derbin sets it, GLIBC_TUNABLES given so
that derbin does not start itself again outside the tool); --memory=K runs
each build K times per size natively, in turn, and gives the range of the
peaks; --times=K runs each build K times per size natively, in turn, and
gives the user, system and processor seconds of each run (with --peer, the
processor time over CalculiX's) and the load average; --limit runs each
build once per size under gdb and gives the resident set (and its peak so
far) as Factorization::factor returns, the whole run's peak, and that peak
over the factorisation's return, the limit of the method; --peer=ccx runs
CalculiX once per size (one thread) for its peak and its processor time.

--aims=K runs K rounds per size, each in turn: CalculiX (one thread; --peer
names it, ccx by default), then each build under gdb (the processor time
of Factorization::factor, read from /proc as it starts and returns, the
whole run's, and the resident sets) and natively under perf (the fresh
pages the kernel gave the run, by size: the pages it allocated for it, of
4 kB and of 2 MB, and the minor faults). It prints each round and the
medians of the three aims: the whole run's processor time over its
factorisation's, over CalculiX's, and the whole run's peak over the peak
as the factorisation returns; with the load average. Then the floor of the
system's share: the run's peak taken fresh and written once in huge pages
by a process of its own. Each run starts some seconds after the one before
(SETTLE), so that it takes fresh pages as a user's run does, not those the
run before gave back a moment ago.

The model's files are written again just before every run, as a user's
save leaves them. --before names a second program folder, run in turn with
the first, for figures before and after.
"""
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tools"))
from arguments import parser, wholenumber, wholenumbers  # noqa: E402
from peer_compare import STATIC_FLAGS, Derbin, timed, write_ccx_plate, write_derbin_plate  # noqa: E402

# The parts, as the inclusive counts of these functions give them.
PARTS = (
    ("whole run", None),
    ("factorisation (Factorization::factor)", "solver::sparse::Factorization::factor("),
    ("ordering and analysis (Factorization::analyse)", "solver::sparse::Factorization::analyse("),
    ("  of which the library's ordering", "cholmod_analyze_p2"),
    ("  of which the elimination tree", "cholmod_etree"),
    ("  of which the supernodes", "cholmod_super_symbolic2"),
    ("stiffness stage", "solver::stages::stiffness("),
    ("mass stage", "solver::stages::massmatrix("),
    ("check of the solution (checksolution)", "solver::statics::checksolution("),
    ("  of which round-off forces", "forcesofroundoff("),
    ("solves (Factorization::solve)", "solver::sparse::Factorization::solve("),
    ("mechanism test (unheldmotion)", "solver::statics::unheldmotion("),
    ("nodal forces", "solver::stages::nodalforce("),
    ("stresses (stresswindow)", "solver::stresswindow("),
    ("geometry (geomprops)", "solver::geomprops("),
    ("hashes of the matrix's blocks and results", "pio::ContentHash::add("),
)


def callgrind(derbin, base, out):
    # The heap's setting given, so that derbin runs on under the tool
    # instead of starting itself again (apps/derbin/heappages.h).
    prefix = ["env", "GLIBC_TUNABLES=glibc.malloc.hugetlb=1", "valgrind", "--tool=callgrind",
              f"--callgrind-out-file={out}"]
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
    prepare(derbin, base)
    env = dict(os.environ, QT_QPA_PLATFORM="offscreen")
    p = subprocess.Popen(["./derbin"], cwd=derbin.prog, env=env, stdin=subprocess.DEVNULL,
                         stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    _, status, ru = os.wait4(p.pid, 0)
    return ru.ru_utime, ru.ru_stime, ru.ru_maxrss, os.waitstatus_to_exitcode(status)


# Run by gdb: the resident set (and its peak so far) and the processor
# time of the process as Factorization::factor starts and returns, and as
# the process ends (kB, /proc/PID/status; seconds, the tasks' run time of
# /proc/PID/task/*/schedstat, user and system together).
GDB_LIMIT = r"""
import os
import gdb


def cpu(pid):
    total = 0
    for task in os.listdir(f"/proc/{pid}/task"):
        try:
            with open(f"/proc/{pid}/task/{task}/schedstat") as f:
                total += int(f.read().split()[0])
        except OSError:
            pass
    return total / 1e9


def status(what):
    pid = gdb.selected_inferior().pid
    values = {}
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            key, _, rest = line.partition(":")
            if key in ("VmRSS", "VmHWM"):
                values[key] = rest.split()[0]
    print(f"LIMIT {what} {values['VmRSS']} {values['VmHWM']} {cpu(pid):.6f}", flush=True)


gdb.execute("set pagination off")
gdb.execute("set confirm off")
entry = gdb.Breakpoint("solver::sparse::Factorization::factor", internal=True)
end = gdb.Breakpoint("_exit", internal=True)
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


def prepare(derbin, base):
    """The model's files written again, and the control file of its run."""
    from peer_compare import rewrite
    rewrite(base)
    with open(os.path.join(derbin.prog, "VOD.CTR"), "w", newline="") as f:
        f.write(f'"{base}"\r\n{STATIC_FLAGS["pressure"]}\r\n')


def undergdb(derbin, base, root):
    """The marks of a run under gdb (GDB_LIMIT): [(what, rss, peak, cpu)]."""
    script = os.path.join(root, "limit.py")
    with open(script, "w") as f:
        f.write(GDB_LIMIT)
    prepare(derbin, base)
    env = dict(os.environ, QT_QPA_PLATFORM="offscreen")
    out = subprocess.run(["gdb", "-nx", "-batch", "-x", script, "./derbin"], cwd=derbin.prog, env=env,
                         stdin=subprocess.DEVNULL, capture_output=True, text=True).stdout
    marks = []
    for line in out.splitlines():
        parts = line.split()
        if len(parts) == 5 and parts[0] == "LIMIT":
            marks.append((parts[1], int(parts[2]), int(parts[3]), float(parts[4])))
    return marks


def limit(derbin, base, root):
    """The resident sets (kB) of a run under gdb: [(rss, peak)] at each
    return of Factorization::factor, and the whole run's peak."""
    marks = undergdb(derbin, base, root)
    returns = [(rss, peak) for what, rss, peak, _ in marks if what == "return"]
    whole = max([peak for what, _, peak, _ in marks if what == "end"], default=0)
    return returns, whole


def factorshare(derbin, base, root):
    """The processor seconds of the factorisations (all calls) and of the
    whole run, the peak (kB) as the factorisation returns (the largest)
    and the whole run's, of one run under gdb; None when no factorisation
    or no end was seen."""
    marks = undergdb(derbin, base, root)
    factor, start, peak = 0.0, None, 0
    for what, rss, hwm, seconds in marks:
        if what == "start":
            start = seconds
        elif what == "return" and start is not None:
            factor += seconds - start
            peak = max(peak, hwm)
    ends = [(hwm, seconds) for what, _, hwm, seconds in marks if what == "end"]
    if factor <= 0.0 or not ends:
        return None
    return factor, ends[-1][1], peak, ends[-1][0]


# The pages the kernel allocates for a process, by their order (0: 4 kB,
# 9: 2 MB), and its minor faults.
PAGE_EVENTS = (("small", "order==0"), ("middle", "order>0 && order<9"), ("huge", "order==9"))


def freshpages(derbin, base):
    """One native run under perf: its fresh pages by size ({name: count},
    with "faults"), its processor seconds and exit status; pages None
    where perf cannot count them."""
    prepare(derbin, base)
    env = dict(os.environ, QT_QPA_PLATFORM="offscreen")
    out = os.path.join(derbin.prog, "perf.out")
    argv = ["perf", "stat", "-x,", "-o", out]
    for _, condition in PAGE_EVENTS:
        argv += ["-e", "kmem:mm_page_alloc", "--filter", condition]
    argv += ["-e", "minor-faults", "--", "./derbin"]
    p = subprocess.Popen(argv if shutil.which("perf") else ["./derbin"], cwd=derbin.prog, env=env,
                         stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    _, status, ru = os.wait4(p.pid, 0)
    pages = None
    if os.path.isfile(out):
        counts = []
        with open(out) as f:
            for line in f:
                field = line.split(",")[0]
                if field.isdigit():
                    counts.append(int(field))
        os.unlink(out)
        if len(counts) == len(PAGE_EVENTS) + 1:
            pages = dict(zip([name for name, _ in PAGE_EVENTS] + ["faults"], counts))
    return pages, ru.ru_utime + ru.ru_stime, os.waitstatus_to_exitcode(status)


# Run by python in a process of its own: the processor seconds (user,
# system) of taking SIZE bytes of fresh memory in huge pages and writing
# each 4 kB of it once.
TOUCH = r"""
import mmap, resource, sys
size = int(sys.argv[1]) + (2 << 20)  # the whole huge pages of SIZE, wherever the mapping starts
m = mmap.mmap(-1, size, flags=mmap.MAP_PRIVATE | mmap.MAP_ANONYMOUS)
view = memoryview(m)
before = resource.getrusage(resource.RUSAGE_SELF)
m.madvise(mmap.MADV_HUGEPAGE)
for at in range(0, size, 4096):
    view[at] = 1
after = resource.getrusage(resource.RUSAGE_SELF)
print(after.ru_utime - before.ru_utime, after.ru_stime - before.ru_stime)
"""


def floor(kb):
    """The processor seconds (user, system) of touching `kb` kB of fresh
    memory once in huge pages, in a process of its own."""
    out = subprocess.run([sys.executable, "-c", TOUCH, str(kb * 1024)], capture_output=True, text=True).stdout
    user, system = (float(v) for v in out.split())
    return user, system


def median(values):
    v = sorted(values)
    return (v[(len(v) - 1) // 2] + v[len(v) // 2]) / 2 if v else float("nan")


# Each run of --aims starts this long after the one before: the pages a
# process gives back go to the host of a virtual machine within a few
# seconds, and a run that took them at once would take them cheaper than a
# user's run does.
SETTLE = 5.0


def aims(builds, derbins, base, folder, rounds, peer, root):
    """--aims: the rounds in turn and the medians (the docstring)."""
    env = dict(os.environ, OMP_NUM_THREADS="1", CCX_NPROC_EQUATION_SOLVER="1", CCX_NPROC_STIFFNESS="1",
               CCX_NPROC_RESULTS="1")
    ccx = shutil.which(peer) or peer
    rows = {label: [] for label, _ in builds}
    for r in range(rounds):
        time.sleep(SETTLE)
        _, _, rc, _, peercpu = timed([ccx, "-i", "plate"], folder, env)
        print(f"  round {r + 1}: ccx {peercpu:.2f} s processor (exit {rc}), load {os.getloadavg()[0]:.1f}",
              flush=True)
        for label, _ in builds:
            time.sleep(SETTLE)
            share = factorshare(derbins[label], base, root)
            time.sleep(SETTLE)
            pages, cpu, rc = freshpages(derbins[label], base)
            if share is None or rc != 0:
                print(f"    {label}: exit {rc}, no factorisation or no end seen under gdb", flush=True)
                continue
            factor, whole, ret, peak = share
            row = {"factor": whole / factor, "ccx": cpu / peercpu, "memory": peak / ret, "cpu": cpu, "peak": peak}
            if pages:
                row.update(pages)
            rows[label].append(row)
            fresh = (f", fresh pages {pages['small']} of 4 kB ({pages['small'] * 4 / 1024:.0f} MiB), "
                     f"{pages['middle']} between, {pages['huge']} of 2 MB ({pages['huge'] * 2} MiB), "
                     f"{pages['faults']} minor faults" if pages else "")
            print(f"    {label}: factorisation {factor:.2f} s of {whole:.2f} s under gdb ({whole / factor:.3f}), "
                  f"native {cpu:.2f} s ({cpu / peercpu:.4f} of ccx), peak {peak} kB over {ret} kB "
                  f"({peak / ret:.4f}){fresh}, load {os.getloadavg()[0]:.1f}", flush=True)
    for label, _ in builds:
        got = rows[label]
        if not got:
            continue
        med = {key: median([row[key] for row in got]) for key in got[0]}
        fresh = (f"; fresh pages {med['small']:.0f} of 4 kB, {med['huge']:.0f} of 2 MB, {med['faults']:.0f} minor "
                 f"faults" if "small" in med else "")
        print(f"  {label}, medians of {len(got)}: whole run / factorisation {med['factor']:.3f}, "
              f"/ ccx {med['ccx']:.4f} ({med['cpu']:.2f} s), peak / factorisation's return {med['memory']:.4f}"
              f"{fresh}", flush=True)
        # The floor of the system's share: the run's peak taken once.
        time.sleep(SETTLE)
        user, system = floor(int(med["peak"]))
        print(f"  {label}: its peak ({med['peak']:.0f} kB) taken fresh and written once in huge pages: "
              f"{system:.2f} s of system time, {system / med['cpu']:.3f} of the run's processor time", flush=True)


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
    p.add_argument("--aims", type=wholenumber, default=None, metavar="K")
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
            if args.aims:
                aims(builds, derbins, base, folder, args.aims, args.peer or "ccx", root)
            if args.peer and (not args.aims or args.memory or args.times):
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
            sys.stdout.flush()
    finally:
        if not args.keep:
            shutil.rmtree(root, ignore_errors=True)


if __name__ == "__main__":
    main(sys.argv[1:])
