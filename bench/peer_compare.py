#!/usr/bin/env python3
"""derbin's whole run side by side with another solver, and under the
conditions of a shared machine.

The model is a simply supported square plate, 1000 x 1000 x 10, steel, of
N x N four-node shells (type 9, analysis type 3), written whole (every file
of the set, as the main program saves it). Nodes are numbered row by row.
Three plates (--plates):

  free     every freedom free inside; DX, DY, DZ and RZ held on the edges
           (ccx: DX, DY, DZ). Load case 1 a uniform pressure as nodal
           forces, load case 2 a force of 1000 at the middle. The plate as
           users model one, and the default.
  held     the plate of bench/static_run.cpp: DX, DY and RZ held at every
           node and DZ on the edges, so that only the bending freedoms are
           solved (half the equations of the free plate); its loads as the
           free plate's.
  pressure the static run's cost case (cases/perf/plate-100x100-pressure
           of the shared cases at N = 100, byte for byte): DX, DY and DZ
           held on the edges and the rotation about each edge's normal in
           the plate; load case 1 a pressure of 0.01 as nodal forces,
           load case 2 the same pressure on every element; run with the
           mass stage (flags 0,1,3,0,1,1,1,1).

Every comparison runs its two commands in turn, `--repeat` times, and
prints the medians of wall time, processor time (user and system, all
threads) and peak memory (the largest resident set of the process), their
ratios (for the wall time also the median of the ratios of the pairs), and
the load average of the machine before and after. On a shared machine the
wall-time ratio of the pairs is the figure to quote, with the load average
beside it. Three comparisons:

  peer     derbin against CalculiX's `ccx` (one thread, S4 shells, the same
           nodes, supports and loads; its input deck is written here):
           the static run (stiffness, solution, nodal forces, stresses) at
           every --sizes N, ten natural modes at every --modes N.
  clutter  derbin's static run of the N = --clutter-size plate in a folder
           of its own against the same run in a folder that also holds
           --clutter-files other files.
  busy     derbin's static run of the N = --busy-size plate on the machine
           as it is against the same run with --busy-procs processes that
           spin, started just before it (and stopped after it).

  python3 bench/peer_compare.py [peer] [clutter] [busy] [--sizes=52,100]
      [--modes=28,60] [--plates=free,held] [--repeat=5] [--bin=build/bin]
      [--ccx=ccx] [--keep=DIR]

--bin names derbin's program folder (default: build/bin beside this
script); it is copied to a folder of its own, with a model-size declaration
large enough for every size. --keep=DIR leaves the models and the copies in
DIR instead of a temporary folder removed at the end.
"""
import os
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tools"))
from arguments import names, parser, wholenumber, wholenumbers  # noqa: E402

E, NU, RHO, THICK, SIDE = 210000.0, 0.3, 7.85e-09, 10.0, 1000.0
PLATES = ("free", "held", "pressure")
# The run of each plate (VOD.CTR's flags): stiffness, static solution,
# nodal forces and stresses; the pressure plate's with the mass stage too.
STATIC_FLAGS = {"free": "0,0,3,0,1,1,1,1", "held": "0,0,3,0,1,1,1,1", "pressure": "0,1,3,0,1,1,1,1"}


def plate_nodes(n):
    side = n + 1
    h = SIDE / n
    return side, h, lambda i, j: j * side + i + 1


def held_freedoms(plate, n, i, j):
    """The freedoms (1..6) held at node (i, j) of the plate."""
    edge = i == 0 or j == 0 or i == n or j == n
    if plate == "pressure":
        if not edge:
            return ()
        return (1, 2, 3) + ((4,) if i in (0, n) else ()) + ((5,) if j in (0, n) else ())
    if plate == "free":
        return (1, 2, 3, 6) if edge else ()
    return (1, 2, 3, 6) if edge else (1, 2, 6)


def num(v):
    """A number as the files of the set write it (6 significant digits)."""
    return f"{v:g}"


def write_derbin_plate(folder, n, plate):
    """The model "plate" (for the pressure plate "model") in derbin's file
    set, every file of it (the held plate as bench/static_run.cpp writes
    its files)."""
    side, h, node = plate_nodes(n)
    tek = [f"{side * side},{n * n}"]
    for j in range(side):
        for i in range(side):
            tek.append(f"{num(h * i)},{num(h * j)},0")
    for j in range(n):
        for i in range(n):
            tek.append("9")
            tek.append(f"{node(i, j)},{node(i + 1, j)},{node(i + 1, j + 1)},{node(i, j + 1)},1")
    # The views' rotations as a new model has them.
    tek += ["0,0,0,0.785398163397448,0.785398163397448,0,1000000,1",
            "0,0,0,1.5707963267949,-1.5707963267949,0,1000000,1",
            "0,0,0,0,1.5707963267949,0,1000000,1", "0,0,0,0,0,0,1000000,1"]
    recs = []
    for j in range(side):
        for i in range(side):
            for d in held_freedoms(plate, n, i, j):
                recs.append(f"{node(i, j)},{d},0")
    vpl = [str(len(recs))] + recs
    if plate == "pressure":
        # The pressure as nodal forces: each node takes a quarter of the
        # area of every element it is a corner of.
        nodal = []
        for j in range(side):
            for i in range(side):
                share = (0.5 if i in (0, n) else 1.0) * (0.5 if j in (0, n) else 1.0)
                nodal.append(f"{node(i, j)},3,{num(-0.01 * h * h * share)}")
        knk = [str(len(nodal))] + nodal + ["0"]
        ell = ["0", str(n * n)] + [f"{e},3,-0.01" for e in range(1, n * n + 1)]
        cases = ["Pressure nodal", "Pressure element"]
        lcd = ["2"]
        for name in cases:
            lcd += [f'"{name}"', "0", "1", "0", "0", "0", "1"]
        group, text, base = "PLATE", f"Plate {n}x{n} type 9, ss", "model"
    else:
        knk = [str((n - 1) * (n - 1))]
        for j in range(1, n):
            for i in range(1, n):
                knk.append(f"{node(i, j)},3,{num(-0.01 * h * h)}")
        knk += ["1", f"{node(n // 2, n // 2)},3,-1000"]
        ell = ["0", "0"]
        lcd = ["2", '"Pressure"'] + ["0"] * 6 + ['"Point"'] + ["0"] * 6
        group, text, base = "Plate", f"Plate {n}x{n} type 9, {plate}", "plate"
    mlt = ["1", f'"{group}"', "210000", "0.3", "7.85E-09", "10", "0", "0"] + ["0"] * 6 + ["0,0,0,0,0,0"] * 6
    # A combination of each load case alone.
    lco = ["2", "2", '"Lcomb1"', "1", "0", '"Lcomb2"', "0", "1"]
    files = {"tek": tek, "rot": ["0"] * (n * n), "vpl": vpl, "knk": knk, "mlt": mlt, "lcd": lcd, "lco": lco,
             "ell": ell, "pat": ["0"], "txt": [text]}
    for ext, lines in files.items():
        with open(os.path.join(folder, f"{base}.{ext}"), "w", newline="") as f:
            f.write("".join(line + "\r\n" for line in lines))
    # No construction geometry.
    open(os.path.join(folder, f"{base}.gra"), "w").close()
    return os.path.join(folder, base)


def ccx_mesh(n, elset):
    """The plate's nodes and S4 shells in a ccx deck, the shells in the
    element set `elset`."""
    side, h, node = plate_nodes(n)
    out = ["*NODE, NSET=NALL"]
    for j in range(side):
        for i in range(side):
            out.append(f"{node(i, j)},{num(h * i)},{num(h * j)},0")
    out.append(f"*ELEMENT, TYPE=S4, ELSET={elset}")
    e = 0
    for j in range(n):
        for i in range(n):
            e += 1
            out.append(f"{e},{node(i, j)},{node(i + 1, j)},{node(i + 1, j + 1)},{node(i, j + 1)}")
    return out


def edge_nodes(n):
    """The nodes on the plate's edges, ascending."""
    side, h, node = plate_nodes(n)
    return [node(i, j) for j in range(side) for i in range(side) if i == 0 or j == 0 or i == n or j == n]


def write_ccx_plate(folder, n, modes, plate):
    """The same plate as a ccx input deck: S4 shells of the same nodes,
    the same translations held (a shell node of ccx has no drilling
    freedom to hold); static: the two load cases as two steps,
    displacements, stresses and reactions written (the pressure plate:
    the nodal forces of the free nodes in both steps, displacements and
    the reactions' totals printed); modes: the ten lowest natural modes."""
    if plate == "pressure":
        write_ccx_pressure(folder, n)
        return
    side, h, node = plate_nodes(n)
    out = ["*HEADING", f"plate N={n}"] + ccx_mesh(n, "PLATE")
    out.append("*NSET, NSET=EDGE")
    edge = edge_nodes(n)
    for k in range(0, len(edge), 16):
        out.append(",".join(str(x) for x in edge[k:k + 16]))
    out += ["*MATERIAL, NAME=STEEL", "*ELASTIC", f"{E:g},{NU:g}", "*DENSITY", f"{RHO:g}",
            "*SHELL SECTION, ELSET=PLATE, MATERIAL=STEEL", f"{THICK:g}",
            "*BOUNDARY"] + (["EDGE,1,3"] if plate == "free" else ["NALL,1,2", "EDGE,3,3"])
    if modes:
        out += ["*STEP", "*FREQUENCY", "10", "*NODE FILE", "U", "*END STEP"]
    else:
        out += ["*STEP", "*STATIC", "*CLOAD"]
        for j in range(1, n):
            for i in range(1, n):
                out.append(f"{node(i, j)},3,{num(-0.01 * h * h)}")
        out += ["*NODE FILE", "U, RF", "*EL FILE", "S", "*END STEP",
                "*STEP", "*STATIC", "*CLOAD, OP=NEW", f"{node(n // 2, n // 2)},3,-1000",
                "*NODE FILE", "U, RF", "*EL FILE", "S", "*END STEP"]
    with open(os.path.join(folder, "plate.inp"), "w") as f:
        f.write("\n".join(out) + "\n")


def write_ccx_pressure(folder, n):
    """The pressure plate's deck, as the shared case has it."""
    side, h, node = plate_nodes(n)
    out = ["** plate"] + ccx_mesh(n, "EPLATE")
    edge = edge_nodes(n)
    out += ["*NSET, NSET=NFIX"] + [str(x) for x in edge]
    out += ["*SHELL SECTION, ELSET=EPLATE, MATERIAL=STEEL", f"{THICK:g}", "*MATERIAL, NAME=STEEL", "*ELASTIC",
            f"{E:g},{NU:g}", "*BOUNDARY"] + [f"{x},1,3" for x in edge]
    inner = [f"{node(i, j)},3,{num(-0.01 * h * h)}" for j in range(1, n) for i in range(1, n)]
    for name in ("Pressure nodal", "Pressure element"):
        out += [f"** step: {name}", "*STEP", "*STATIC", "*CLOAD, OP=NEW"] + inner
        out += ["*NODE PRINT, NSET=NALL", "U", "*NODE PRINT, NSET=NFIX, TOTALS=ONLY", "RF", "*END STEP"]
    with open(os.path.join(folder, "plate.inp"), "w") as f:
        f.write("\n".join(out) + "\n")


def loadavg():
    with open("/proc/loadavg") as f:
        return float(f.read().split()[0])


def timed(argv, cwd, env):
    """Wall seconds, peak MB, exit status, standard error and processor
    seconds (user and system, all threads) of one process."""
    t0 = time.monotonic()
    p = subprocess.Popen(argv, cwd=cwd, env=env, stdin=subprocess.DEVNULL,
                         stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    _, status, ru = os.wait4(p.pid, 0)
    seconds = time.monotonic() - t0
    p.returncode = os.waitstatus_to_exitcode(status)
    err = p.stderr.read().decode(errors="replace") if p.stderr else ""
    p.stderr.close()
    return seconds, ru.ru_maxrss / 1024.0, p.returncode, err, ru.ru_utime + ru.ru_stime


# The files of a model's set.
SET = ("tek", "rot", "gra", "vpl", "knk", "mlt", "lcd", "lco", "ell", "pat", "txt")


def rewrite(base):
    """Writes the files of the model `base` again, as they are."""
    for ext in SET:
        path = f"{base}.{ext}"
        if os.path.isfile(path):
            with open(path, "rb") as f:
                data = f.read()
            with open(path, "wb") as f:
                f.write(data)


class Derbin:
    def __init__(self, root, binfolder):
        self.prog = os.path.join(root, "derbin-bin")
        shutil.rmtree(self.prog, ignore_errors=True)
        os.makedirs(self.prog)
        for f in os.listdir(binfolder):
            src = os.path.join(binfolder, f)
            if f != "calvorn" and os.path.isfile(src):
                shutil.copy2(src, self.prog)
        with open(os.path.join(self.prog, "decmem.DAT"), "w", newline="") as f:
            f.write("1000000\r\n1000000\r\n1000000\r\n100\r\n100\r\n100\r\n4\r\n")

    def run(self, base, flags, prefix=()):
        """derbin's run of the model `base`, its files written again just
        before it, as a user's save leaves them (their digests are taken
        whole, not found by their times); `prefix` runs it under a tool
        (valgrind)."""
        rewrite(base)
        with open(os.path.join(self.prog, "VOD.CTR"), "w", newline="") as f:
            f.write(f'"{base}"\r\n{flags}\r\n')
        env = dict(os.environ, QT_QPA_PLATFORM="offscreen")
        return timed(list(prefix) + ["./derbin"], self.prog, env)


def run_ccx(ccx, folder):
    env = dict(os.environ, OMP_NUM_THREADS="1", CCX_NPROC_EQUATION_SOLVER="1",
               CCX_NPROC_STIFFNESS="1", CCX_NPROC_RESULTS="1")
    return timed([ccx, "-i", "plate"], folder, env)


def median(xs):
    return statistics.median(xs) if xs else float("nan")


def paired(name, first, second, repeat, labels):
    """Runs first() and second() in turn `repeat` times; prints the medians
    of both (wall time, processor time, peak memory), their ratios (second
    / first; for the wall time also the median of the ratios of each pair)
    and the load average before and after."""
    la0 = loadavg()
    res = ([], [])
    ratios = []
    for _ in range(repeat):
        pair = []
        for k, fn in enumerate((first, second)):
            s, mb, rc, err, cpu = fn()
            if rc != 0:
                print(f"  {name} {labels[k]}: exit status {rc}: {err.strip()[:300]}", flush=True)
            res[k].append((s, mb, cpu))
            pair.append(s)
        ratios.append(pair[1] / pair[0] if pair[0] > 0 else float("nan"))
    la1 = loadavg()
    t = [median([r[0] for r in res[k]]) for k in (0, 1)]
    m = [median([r[1] for r in res[k]]) for k in (0, 1)]
    c = [median([r[2] for r in res[k]]) for k in (0, 1)]
    print(f"{name:<24} {labels[0]} {t[0]:7.3f} s {c[0]:7.3f} cpu {m[0]:6.0f} MB | "
          f"{labels[1]} {t[1]:7.3f} s {c[1]:7.3f} cpu {m[1]:6.0f} MB | "
          f"wall {t[1] / t[0]:5.3f} pairs {median(ratios):5.3f} cpu {c[1] / c[0]:5.3f} mem {m[1] / m[0]:5.3f} | "
          f"load {la0:5.1f} -> {la1:5.1f}", flush=True)
    return t, m


COMPARISONS = ("peer", "clutter", "busy")


def arguments(argv):
    here = os.path.dirname(os.path.abspath(__file__))
    p = parser(__doc__)
    p.add_argument("what", nargs="*", metavar="|".join(COMPARISONS), help="the comparisons to run (peer)")
    p.add_argument("--sizes", type=wholenumbers(), default=[28, 52, 100, 152, 200, 252, 300], metavar="N,...")
    p.add_argument("--modes", type=wholenumbers(), default=[28, 60, 100], metavar="N,...")
    p.add_argument("--plates", type=names(PLATES), default=["free"], metavar="PLATE,...")
    p.add_argument("--repeat", type=wholenumber, default=5, metavar="K")
    p.add_argument("--bin", default=os.path.join(here, "..", "build", "bin"), metavar="DIR")
    p.add_argument("--ccx", default="ccx", metavar="PROGRAM")
    p.add_argument("--keep", default="", metavar="DIR")
    for name, default in (("--clutter-size", 200), ("--clutter-files", 1000), ("--busy-size", 100),
                          ("--busy-procs", 16)):
        p.add_argument(name, type=wholenumber, default=default, metavar="N")
    args = p.parse_args(argv)
    for w in args.what:
        if w not in COMPARISONS:
            p.error(f"{w}: a comparison out of {', '.join(COMPARISONS)}")
    return args


def main(argv):
    args = arguments(argv)
    opts = {"ccx": args.ccx, "keep": args.keep}
    what = args.what or ["peer"]
    plates = args.plates
    repeat = args.repeat
    root = opts["keep"] or tempfile.mkdtemp(prefix="peer_compare_")
    os.makedirs(root, exist_ok=True)
    derbin = Derbin(root, os.path.abspath(args.bin))
    modal_flags = "1,1,3,0,1,0,0,0"
    print(f"{os.cpu_count()} processors; {repeat} runs of each command in turn; medians", flush=True)

    def plate(n, kind, which=plates[0] if plates else "free"):
        """The model's base (folder and name) of the plate, written once."""
        folder = os.path.join(root, f"{which}-{kind}{n}")
        base = os.path.join(folder, "model" if which == "pressure" else "plate")
        if not os.path.isdir(folder):
            os.makedirs(folder)
            write_derbin_plate(folder, n, which)
            write_ccx_plate(folder, n, kind == "modes", which)
        return base

    def static(base, which=plates[0] if plates else "free"):
        return derbin.run(base, STATIC_FLAGS[which])

    try:
        if "peer" in what:
            ccx = shutil.which(opts["ccx"]) or opts["ccx"]
            for which in plates:
                for n in args.sizes:
                    b = plate(n, "static", which)
                    paired(f"{which} static N={n}", lambda: run_ccx(ccx, os.path.dirname(b)),
                           lambda: static(b, which), repeat, ("ccx", "derbin"))
                for n in args.modes:
                    b = plate(n, "modes", which)
                    paired(f"{which} 10 modes N={n}", lambda: run_ccx(ccx, os.path.dirname(b)),
                           lambda: derbin.run(b, modal_flags), repeat, ("ccx", "derbin"))
        if "clutter" in what:
            n = args.clutter_size
            own = plate(n, "static")
            crowded = os.path.join(root, f"crowded{n}")
            if not os.path.isdir(crowded):
                os.makedirs(crowded)
                write_derbin_plate(crowded, n, plates[0] if plates else "free")
                for k in range(args.clutter_files):
                    with open(os.path.join(crowded, f"other{k:05d}.txt"), "w") as f:
                        f.write("x\n")
            crowdedbase = os.path.join(crowded, os.path.basename(own))
            paired(f"static N={n} folder", lambda: static(own), lambda: static(crowdedbase), repeat,
                   ("own", "crowded"))
        if "busy" in what:
            n = args.busy_size
            b = plate(n, "static")
            nbusy = args.busy_procs

            def busy_run():
                spinners = [subprocess.Popen([sys.executable, "-c", "while True: pass"]) for _ in range(nbusy)]
                try:
                    time.sleep(0.5)
                    return static(b)
                finally:
                    for p in spinners:
                        p.send_signal(signal.SIGKILL)
                    for p in spinners:
                        p.wait()

            paired(f"static N={n} busy", lambda: static(b), busy_run, repeat, ("quiet", f"{nbusy} busy"))
    finally:
        if not opts["keep"]:
            shutil.rmtree(root, ignore_errors=True)


if __name__ == "__main__":
    main(sys.argv[1:])
