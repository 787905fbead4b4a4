#!/usr/bin/env python3
"""The README's analysis without a display, run as the README writes it, and
every figure the README states read and checked against what the programs
say and write, wherever it stands: in a code block's comment, on a comment
line of its own, in the text.

    tests/readme/headless_round.py SOURCE_DIR PROGRAM_FOLDER

The commands: every line of the README's code blocks, indented or fenced
(between two lines of ``` or ~~~, each line of the block as it stands),
in order, in one shell (a "cd" holds for the lines after it), but the
lines that install and build (./run.sh, ./test.sh: the round runs in a
copy of the source tree's examples and of the program folder instead,
never the build's own, with a HOME of its own) and those that open
calvorn on a display. Every command ends with status 0, derbin's "exit N"
is "exit 0", and derbin removes the control file.

Each statement is checked against the run it describes: a run is the
control file a command writes and the derbin that takes it, with the
model's files as that derbin left them. A comment's run is that of the
model its command names (its path, of any extension; the run of that
model written last before the command, else the next one), else the run
written last before it; the text's is that of the model the last command
before it names, else the run written last before it. So a second worked
example on another model is checked against its own run, and the first's
statements against the first's.

What the round reads, with a figure as -35.03, -3.503e1 or with a
typographic minus, checked to the digits shown (of the mantissa where it
has an exponent), in plain text, in inline code and in quotes alike:

  # prints TEXT            the command prints TEXT; a comment line of its
                           own says it of the command above it
  node N moves FIGURE along X, Y or Z
                           in a comment or in the text: the displacement
                           file of the run's model, load case 1
  says what the model is: NUMBER beams, clamped at node N, a tip load at node N
                           the run's model: its elements of type "Beam",
                           a node held in all six freedoms, a node loaded
                           in load case 1
  sets NUMBER run flags (here: ...)
                           the flags of the run's control file, one item
                           each: "no X" a 0, "analysis type N" its number,
                           any other item a 1
  at most N characters less than a name in its folder may have (M of L on
  most file systems), up to N characters longer, (K characters of a script
  of three bytes each take B)
                           what derbin says when it refuses a model name
                           of M + 1 characters and one of K characters of
                           three bytes

A comment with a figure in any other words, a figure of a command the round
does not run, and a figure left anywhere in the text (inline code and
quotes included) that none of these reads fail, naming it; so do the words
of a statement in wrong figures. The text's numbers that state no figure
are listed in NAMES below.
"""
import os
import re
import shutil
import subprocess
import sys
import tempfile

# Numbers in the text that state no figure to check, each with why.
NAMES = [
    (r"Qt 6", "the window toolkit's name"),
    (r"view 1\b", "a view's name"),
    (r"\b1 cm per scaled unit", "the printed scale, which tests/views/print_test.cpp checks"),
    (r"a-z, 0-9", "names of characters"),
    (r"load case 1 alone", "the solver's rule for gaps, which tests/gap/iteration_test.cpp checks"),
    (r"\"3-D Mesh\"", "a menu item's caption"),
]

FIGURE = r"([-+]?)(\d+)(?:\.(\d+))?(?:[eE]([-+]?\d+))?"
WORDS = {w: n for n, w in enumerate(
    "zero one two three four five six seven eight nine ten eleven twelve".split())}
FLAGNAMES = ["frequencies", "mass", "analysis type", "renumbering", "stiffness", "solve",
             "line-element stresses", "nodal stresses"]


def number(text):
    """A whole number in digits or in words (zero to twelve), or None."""
    text = text.lower()
    return int(text) if text.isdigit() else WORDS.get(text)


def plain(text):
    """Typographic minus signs as ASCII ones."""
    return text.replace("\u2212", "-")


class Round:
    def __init__(self, root, programs, work):
        self.root, self.programs, self.work = root, programs, work
        self.failures = []
        self.checked = {"prints": 0, "moves": 0}

    def fail(self, text, detail=""):
        self.failures.append(text + ("\n" + "\n".join("  " + l for l in detail.splitlines()) if detail else ""))

    # ---- the README -------------------------------------------------------

    def read(self):
        """The README in order: its code blocks (("block", lines without
        their indent), indented or fenced) and the paragraphs of its text
        (("text", the paragraph joined into one line); list items, table
        rows and headings each their own)."""
        with open(os.path.join(self.root, "README.md"), encoding="utf-8") as f:
            lines = f.read().splitlines()
        self.parts = []
        block, para, blank, fence = None, None, True, None
        for line in lines:
            if fence is not None:
                if re.match(r"\s*" + re.escape(fence[1]) + r"\s*$", line):
                    fence, block, blank = None, None, True
                else:
                    block.append(line[min(fence[0], len(line) - len(line.lstrip())):])
                continue
            opened = re.match(r"(\s*)(```+|~~~+)", line)
            if opened:
                fence = (len(opened.group(1)), opened.group(2))
                block, para = [], None
                self.parts.append(("block", block))
            elif line.startswith("    ") and (blank or block is not None):
                if block is None:
                    block = []
                    self.parts.append(("block", block))
                block.append(line[4:])
                para = None
            elif not line.strip():
                block, para = None, None
            else:
                block = None
                if para is None or re.match(r"\s*([-*|#]|\d+\.)\s", line):
                    para = [line.strip()]
                    self.parts.append(("text", para))
                else:
                    para.append(line.strip())
            blank = not line.strip()
        if fence is not None:
            self.fail("a fenced block of the README is not closed")
        self.parts = [(kind, " ".join(p) if kind == "text" else p) for kind, p in self.parts]

    # ---- the commands -----------------------------------------------------

    def commands(self):
        """(line, comment, run, own) for every line of the blocks: `own` for
        a comment line of its own, which states of the command above it."""
        out = []
        for kind, block in self.parts:
            if kind != "block":
                continue
            for line in block:
                if line.lstrip().startswith("#"):
                    out.append((line, line.lstrip()[1:].strip(), False, True))
                    continue
                m = re.search(r"\s#\s*(.*)$", line)
                comment = m.group(1).strip() if m else ""
                command = line[:m.start()] if m else line
                run = not re.match(r"\s*\./(run|test)\.sh\b", command) and \
                    not re.search(r"\bcalvorn\s+[^-\s]", command)
                out.append((line, comment, run, False))
        return out

    def run(self, commands):
        """Runs the commands to run in one script in a copy of the tree; the
        output, status and any control file left after each are kept as
        out.N, err.N, rc.N, control.N (N counts the commands run)."""
        tree, self.home = os.path.join(self.work, "tree"), os.path.join(self.work, "home")
        os.makedirs(os.path.join(tree, "build"))
        os.makedirs(self.home)
        shutil.copytree(os.path.join(self.root, "examples"), os.path.join(tree, "examples"))
        self.bin = os.path.join(tree, "build", "bin")
        shutil.copytree(self.programs, self.bin, symlinks=True)
        if os.path.exists(os.path.join(self.bin, "VOD.CTR")):
            os.remove(os.path.join(self.bin, "VOD.CTR"))
        # After each command: the control file it leaves; where one was
        # there before it and none is now, the files of the control file's
        # model as that run left them (snap.N).
        script = ['cd "$1" || exit 99']
        n = 0
        for line, _, run, own in commands:
            if run and not own:
                n += 1
                script.append('if [ -f VOD.CTR ]; then cp VOD.CTR "$2/before"; else rm -f "$2/before"; fi')
                script.append('{ %s\n} >"$2/out.%d" 2>"$2/err.%d"; echo $? >"$2/rc.%d"' % (line, n, n, n))
                script.append('[ ! -f VOD.CTR ] || cp VOD.CTR "$2/control.%d"' % n)
                script.append('if [ -f "$2/before" ] && [ ! -f VOD.CTR ]; then base="$(head -n 1 "$2/before" | '
                              'tr -d \'\\r"\')"; mkdir -p "$2/snap.%d"; cp -- "$base".* "$2/snap.%d/" 2>/dev/null; fi'
                              % (n, n))
        with open(os.path.join(self.work, "round.sh"), "w") as f:
            f.write("\n".join(script) + "\n")
        env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM")}
        env["HOME"] = self.home
        subprocess.run(["bash", os.path.join(self.work, "round.sh"), tree, self.work], env=env)

    def said(self, kind, n):
        try:
            with open(os.path.join(self.work, "%s.%d" % (kind, n)), encoding="utf-8", errors="replace") as f:
                return f.read()
        except FileNotFoundError:
            return None

    # ---- what the round's model is and gives -------------------------------

    def findruns(self):
        """The runs: each control file the commands wrote (its command's
        number, the model's base path and the run flags) and the files of
        its model as the derbin that took it left them (a folder, or None
        while no derbin took it)."""
        self.runs = []
        previous = None
        for n in range(1, self.ran + 1):
            control = self.said("control", n)
            if control and control != previous:
                lines = control.replace("\r", "").split("\n")
                self.runs.append({"start": n, "base": lines[0].strip().strip('"'),
                                  "flags": [f.strip() for f in lines[1].split(",")] if len(lines) > 1 else [],
                                  "files": None})
            if not control and previous and self.runs:
                self.runs[-1]["files"] = os.path.join(self.work, "snap.%d" % n)
            previous = control
        if not self.runs:
            self.fail("no command wrote the control file VOD.CTR")

    def named(self, line):
        """The model base paths of the runs that a line of the README names
        (the path with "~" or "$HOME" for the home folder, of any extension)."""
        found = set()
        for r in self.runs:
            base = r["base"]
            spellings = {base}
            if base.startswith(self.home + "/"):
                spellings |= {"~" + base[len(self.home):], "$HOME" + base[len(self.home):]}
            for b in spellings:
                if re.search(re.escape(b) + r"(?![\w-])", line):
                    found.add(base)
        return found

    def runof(self, lines, n):
        """The run a statement describes: `lines` the README's command lines
        before it, nearest last, `n` the number of commands run up to it.
        The run of the model the nearest of them names (the last of its runs
        written up to the n-th command, else its first), else the run
        written last up to the n-th command, else the first."""
        runs = self.runs
        for line in lines:
            bases = self.named(line)
            if bases:
                runs = [r for r in self.runs if r["base"] in bases]
                break
        before = [r for r in runs if r["start"] <= n]
        return before[-1] if before else runs[0] if runs else None

    def use(self, run):
        """Takes the run's model, flags and files for the statements."""
        self.base, self.flags = run["base"], run["flags"]
        self.files = run["files"]

    def records(self, ext):
        path = self.base + ext
        if self.files is not None:
            path = os.path.join(self.files, os.path.basename(self.base) + ext)
        with open(path, encoding="utf-8", errors="replace") as f:
            return [l for l in f.read().replace("\r", "").split("\n")]

    def displacement(self, node, axis):
        lines = self.records(".RVP")
        kind = int(lines[0].split(",")[1])
        names = {0: "DX DY DZ", 1: "DX DY", 2: "DX DY RZ"}.get(kind, "DX DY DZ RX RY RZ").split()
        fields = lines[node].split(",")
        return float(fields[names.index("D" + axis)])

    def modelinfo(self):
        """Beams, nodes held in all six freedoms, nodes loaded in load case 1."""
        tek = self.records(".tek")
        nnodes, nelements = (int(v) for v in tek[0].split(",")[:2])
        names = [l.split(",")[0].strip('"') for l in self.records_of(os.path.join(self.bin, "ELTYP.DAT"))[1:]]
        types = [int(tek[1 + nnodes + 2 * e]) for e in range(nelements)]
        beams = sum(1 for t in types if 0 <= t < len(names) and names[t] == "Beam")
        held = {}
        vpl = self.records(".vpl")
        for l in vpl[1:1 + int(vpl[0])]:
            node, dof, value = l.split(",")
            if float(value) == 0:
                held.setdefault(int(node), set()).add(int(dof))
        clamped = {n for n, d in held.items() if d == set(range(1, 7))}
        knk = self.records(".knk")
        loaded = {int(l.split(",")[0]) for l in knk[1:1 + int(knk[0])]}
        return beams, clamped, loaded

    @staticmethod
    def records_of(path):
        with open(path, encoding="utf-8", errors="replace") as f:
            return f.read().replace("\r", "").split("\n")

    def refusal(self, name):
        """What derbin says of a model of this name beside the round's model
        (the round's model files copied under it)."""
        folder = os.path.join(self.work, "names")
        os.makedirs(folder, exist_ok=True)
        base = os.path.join(folder, name)
        for ext in (".tek", ".rot", ".vpl", ".knk", ".ell", ".mlt", ".lcd", ".lco", ".gra", ".pat", ".txt"):
            if os.path.exists(self.base + ext):
                shutil.copy(self.base + ext, base + ext)
        with open(os.path.join(self.bin, "VOD.CTR"), "w", newline="") as f:
            f.write('"%s"\r\n%s\r\n' % (base, ",".join(self.flags)))
        r = subprocess.run(["./derbin"], cwd=self.bin, capture_output=True,
                           env=dict(os.environ, QT_QPA_PLATFORM="offscreen"))
        return r.returncode, r.stderr.decode("utf-8", "replace")

    # ---- the statements ---------------------------------------------------

    def moves(self, where, node, sign, whole, decimals, exponent, axis):
        self.checked["moves"] += 1
        digits = len(decimals or "")
        stated = float(sign + whole + ("." + decimals if decimals else "") + ("e" + exponent if exponent else ""))
        form = "%%.%d%s" % (digits, "e" if exponent else "f")
        try:
            value = self.displacement(int(node), axis)
        except (OSError, IndexError, ValueError) as e:
            return self.fail('%s: no displacement of node %s along %s in %s.RVP as its run left it (%s)'
                             % (where, node, axis, self.base, e))
        if form % value != form % stated:
            self.fail("%s: node %s of %s moves %s along %s (%r), not %s"
                      % (where, node, os.path.basename(self.base), form % value, axis, value, form % stated))

    def statements(self):
        """The text's statements: (pattern, check(where, match))."""
        def moves(where, m):
            self.moves(where, *m.groups())

        def model(where, m):
            beams, clamped, loaded = self.modelinfo()
            if number(m.group(1)) != beams:
                self.fail("%s: the model's beams: %d" % (where, beams))
            for stated, real, what in ((m.group(2), clamped, "clamped nodes"), (m.group(3), loaded, "loaded nodes")):
                if int(stated) not in real:
                    self.fail("%s: the model's %s: %s" % (where, what, sorted(real)))

        def flags(where, m):
            items = [i.strip() for i in re.split(r",\s*|\s+and\s+", m.group(2)) if i.strip()]
            if number(m.group(1)) != len(self.flags) or len(items) != len(self.flags):
                return self.fail("%s: the control file has %d run flags (%s), not \"%s\" of %d items"
                                 % (where, len(self.flags), ",".join(self.flags), m.group(1), len(items)))
            for item, flag, name in zip(items, self.flags, FLAGNAMES):
                kind = re.fullmatch(r"analysis type (\d+)", item)
                want = kind.group(1) if kind else "0" if item.startswith("no ") else "1"
                if flag != want or (kind is None) == (name == "analysis type"):
                    self.fail("%s: the control file's %s flag is %s, not \"%s\"" % (where, name, flag, item))

        def namelimit(where, m):
            added, room, namemax = (int(g) for g in m.groups())
            rc, said = self.refusal("a" * (room + 1))
            told = re.search(r"may have at most (\d+) characters\. The programs add up to (\d+) characters.*"
                             r"may have at most (\d+) characters", said)
            if rc == 0 or not told:
                return self.fail("%s: derbin does not refuse a name of %d characters as too long" % (where, room + 1), said)
            if (int(told.group(2)), int(told.group(3))) != (added, room) or room != namemax - added:
                self.fail("%s: derbin adds up to %s characters and allows %s, not %s" % (where, told.group(2), told.group(3), m.group(0)), said)
            if int(told.group(1)) != namemax:
                self.fail("%s: a name here may have %s characters: on a file system of %d, check again"
                          % (where, told.group(1), namemax))

        def longer(where, m):
            # A name longer than any room derbin leaves, whose files fit.
            rc, said = self.refusal("a" * (os.pathconf(self.work, "PC_NAME_MAX") - 10))
            told = re.search(r"The programs add up to (\d+) characters", said)
            if not told or told.group(1) != m.group(1):
                self.fail("%s: derbin adds up to %s characters, not %s" % (where, told.group(1) if told else "?", m.group(1)), said)

        def script(where, m):
            chars, width, total = number(m.group(1)), number(m.group(2)), int(m.group(3))
            wide = {2: "\u00e9", 3: "\u3042", 4: "\U0001f600"}.get(width, "a")
            rc, said = self.refusal(wide * chars)
            told = re.search(r"it has (\d+) bytes \((\d+) characters", said)
            if rc == 0 or not told or (int(told.group(2)), int(told.group(1))) != (chars, total):
                self.fail("%s: derbin says \"%s\"" % (where, told.group(0) if told else said.strip()[:200]))

        return [
            (r"node (\d+) moves " + FIGURE + r" along ([XYZ])\b", moves),
            (r"says what the model is: (\w+) beams, clamped at node (\d+), a tip load at node (\d+)", model),
            (r"sets (\w+) run flags \(here: ([^;)]*)", flags),
            (r"at most (\d+) characters less than a name in its folder may have \((\d+) of (\d+) on most file systems\)",
             namelimit),
            (r"up to (\d+) characters longer", longer),
            (r"\((\w+) characters of a script of (\w+) bytes each take (\d+)\)", script),
        ]

    def comment(self, where, comment, output):
        """A command's comment: what it prints (output None: a command the
        round does not run) or how the model moves."""
        comment = plain(comment)
        m = re.fullmatch(r"prints +(\S+)", comment)
        if m:
            self.checked["prints"] += 1
            if output is None:
                return self.fail("%s states what a command prints that the round does not run" % where)
            got = output.replace("\r", "").strip()
            if got != m.group(1):
                self.fail('%s printed "%s", not %s' % (where, got, m.group(1)))
            return
        m = re.fullmatch(r"node (\d+) moves " + FIGURE + r" along ([XYZ])", comment)
        if m:
            return self.moves(where, *m.groups())
        if re.search(r"\d|prints|moves", comment):
            self.fail('%s states what this test cannot read: "%s" (it reads "prints TEXT" and "node N moves '
                      'FIGURE along X, Y or Z", FIGURE as -35.03 or -3.503e1)' % (where, comment))

    def text(self, paragraph):
        """Checks the paragraph's statements, then fails on any figure left.
        Inline code and quotes are read as the words around them: their
        marks are taken out first."""
        said = plain(paragraph)
        # What is read, or states no figure, is blanked out in place.
        def blank(m):
            return " " * len(m.group(0))
        said = re.sub(r"^\s*(\d+\.|[-*|#]+)\s", blank, said)
        for pattern, _ in NAMES:
            said = re.sub(pattern, blank, said)
        said = re.sub(r"[`\"]", "", said)
        read = said
        for pattern, check in self.statements():
            for m in re.finditer(pattern, said):
                check('the README says "%s"' % m.group(0), m)
            said = re.sub(pattern, blank, said)
        for m in re.finditer(r"\S*\d\S*", said):
            context = read[max(0, m.start() - 30):m.end() + 30].strip()
            self.fail('the README states "%s" in "...%s...": a figure this test does not read' % (m.group(0), context))
        if re.search(r"\b(prints|moves)\b", said):
            self.fail('the README says "%s" in words this test cannot read' % paragraph.strip()[:120])

    def check(self):
        self.read()
        commands = self.commands()
        if not any(re.search(r"\./derbin\b", l) for l, _, run, own in commands if run and not own):
            return self.fail("the README has no block that runs derbin")
        self.run(commands)
        self.ran = sum(1 for _, _, run, own in commands if run and not own)
        self.findruns()
        if not self.runs:
            return
        # The README in order: the command lines so far (nearest first) and
        # the commands run so far tie each statement to its run.
        n, output, derbinran, lines = 0, None, False, []
        for kind, part in self.parts:
            if kind == "text":
                self.use(self.runof(lines, n))
                self.text(part)
                continue
            for line in part:
                line, comment, run, own = commands.pop(0)
                where = '"%s"' % line.strip()
                if own:
                    if comment:
                        self.use(self.runof(lines, n))
                        self.comment(where + " (of the command above)", comment, output)
                    continue
                lines.insert(0, line)
                if not run:
                    output = None
                    if comment:
                        self.comment(where, comment, None)
                    continue
                n += 1
                output, rc = self.said("out", n), (self.said("rc", n) or "none").strip()
                if rc != "0":
                    self.fail("%s ended with status %s" % (where, rc), self.said("err", n) or "")
                    continue
                exits = re.findall(r"^exit (\d+)$", output, re.M)
                if exits:
                    derbinran = True
                    if exits[-1] != "0":
                        self.fail('%s printed "exit %s"' % (where, exits[-1]), self.said("err", n) or "")
                if comment:
                    self.use(self.runof(lines, n))
                    self.comment(where, comment, output)
        if os.path.exists(os.path.join(self.bin, "VOD.CTR")):
            self.fail("derbin left VOD.CTR in the program folder")
        if not derbinran:
            self.fail("no command printed derbin's exit status")
        if not self.checked["prints"]:
            self.fail("the README states no figure printed")
        if not self.checked["moves"]:
            self.fail("the README states no displacement")


def main():
    if len(sys.argv) != 3:
        sys.exit("usage: tests/readme/headless_round.py SOURCE_DIR PROGRAM_FOLDER")
    work = tempfile.mkdtemp(prefix="readme-round.")
    try:
        r = Round(os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2]), work)
        r.check()
    finally:
        shutil.rmtree(work, ignore_errors=True)
    for f in r.failures:
        print("FAIL: " + f)
    sys.exit(1 if r.failures else 0)


if __name__ == "__main__":
    main()
