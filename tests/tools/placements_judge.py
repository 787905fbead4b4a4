#!/usr/bin/env python3
"""The judgment of tools/placements.py on runs made up for it: a verdict is
explained only by a probe that ends as the case given, in the same words;
each figure is held to its own bound; a line of the known list hides its
own figure alone and up to its size; a list of the old form is refused.

    tests/tools/placements_judge.py SOURCE_DIR
"""
import os
import sys
import tempfile

sys.path.insert(0, os.path.join(sys.argv[1] if len(sys.argv) > 1 else ".", "tools"))
import placements as P  # noqa: E402

failed = 0


def check(what, got, want):
    global failed
    if got != want:
        print("FAIL: %s: %r, not %r" % (what, got, want))
        failed = 1


class Made(P.Run):
    """A run of derbin as its files would read: status, refusal, warnings,
    one load case of displacements at two nodes."""

    def __init__(self, status=0, refusal="", warnings=(), translation=1.0, rotation=1e-3, estimate=None,
                 frequencies=None):
        self.folder, self.status, self.refusal = "", status, refusal
        self.warnings, self.notices, self.estimate = set(warnings), set(), estimate
        self.results = {"RVP": [[[translation, 0.0, 0.0, 0.0, 0.0, rotation], [0.5, 0.0, 0.0, 0.0, 0.0, 0.0]]]} \
            if status == 0 else {}
        if status == 0 and frequencies is not None:
            self.results = {"EIG": [1.0 / f for f in frequencies]}


class Scales:
    size, modulus, held = 1000.0, 0.0, set()


def statuses(findings):
    return {f.figure: f.status for f in findings}


given = Made()
pushing = Made(1, P.keyof("THE STIFFNESS MATRIX IS NOT POSITIVE DEFINITE: ITS FACTOR HAS 1 NEGATIVE PIVOT"))
mechanism = Made(1, P.keyof("NEARLY A MECHANISM AT NODE 6, DY: ITS BARS HOLD IT"))
# what | given | placed | probes | the statuses by figure
cases = [
    ("a verdict that a probe reaches too, in the same words: the rounding decides",
     given, mechanism, [Made(), mechanism], {"verdict": "explained"}),
    ("a refusal beside a probe refused in other words is no explanation",
     given, mechanism, [pushing, pushing], {"verdict": "DIFFERS"}),
    ("a refusal that every probe shares, the case given solved, is a fault",
     given, mechanism, [mechanism, mechanism], {"verdict": "DIFFERS"}),
    ("the same refusal", mechanism, mechanism, [], {"verdict": "same"}),
    ("each figure against its own spread: the translation within, the rotation beyond",
     given, Made(translation=1.0 + 3e-9, rotation=1e-3 * (1 + 1e-4)),
     [Made(translation=1.0 - 1e-9, rotation=1e-3 * (1 + 1e-4)),
      Made(translation=1.0 + 2e-9, rotation=1e-3 * (1 + 1e-4) + 1e-15)],
     {"RVP.translation": "within", "RVP.rotation": "DIFFERS"}),
    ("no probe: round-off alone", given, Made(translation=1.0 + 1e-14), [], {"RVP.translation": "same",
                                                                            "RVP.rotation": "same"}),
    ("no probe, a difference beyond round-off", given, Made(translation=1.0 + 1e-6), [],
     {"RVP.translation": "DIFFERS", "RVP.rotation": "same"}),
    ("within twice the estimates both runs state", given, Made(translation=1.0 + 1e-6, estimate=1e-6), [],
     {"RVP.translation": "within", "RVP.rotation": "same"}),
    ("a probe that ends otherwise leaves the figures undecided", given, Made(translation=1.1),
     [mechanism, Made(translation=1.1)], {"RVP.translation": "explained", "RVP.rotation": "same"}),
]

# A frame on springs of next to nothing: its rigid-body modes known to a
# few digits, its elastic mode to twelve, each mode held to its own spread.
def modes(rigid, elastic):
    return Made(frequencies=[1.9e-4 * rigid, 97.405 * elastic])


cases += [
    ("each mode against its own spread: the elastic mode 1e-4 off beside rigid-body modes known to 3e-3",
     modes(1, 1), modes(1 + 3e-3, 1 + 1e-4), [modes(1 - 2e-3, 1 + 1e-4 + 1e-12), modes(1 + 1e-3, 1 + 1e-4 - 1e-12)],
     {"EIG": "DIFFERS"}),
    ("the same, the elastic mode off by its round-off alone", modes(1, 1), modes(1 + 3e-3, 1 + 3e-12),
     [modes(1 - 2e-3, 1 + 1e-12), modes(1 + 1e-3, 1 - 1e-12)], {"EIG": "within"}),
    # What both runs state (2 x 2 x 3.5e-5) bounds a placement that keeps
    # the data's digits only where its probes measure no less.
    ("within the estimates, beyond the probes' spread: 1e-5 off where the rounding moves 1e-10",
     Made(estimate=3.5e-5), Made(translation=1.0 + 1e-5, estimate=3.5e-5),
     [Made(translation=1.0 + 1e-5 + 1e-10, estimate=3.5e-5), Made(translation=1.0 + 1e-5 - 1e-10, estimate=3.5e-5)],
     {"RVP.translation": "DIFFERS", "RVP.rotation": "same"}),
    ("within the estimates and the probes' spread: round-off the probes measure",
     Made(estimate=3.5e-5), Made(translation=1.0 + 3e-10, estimate=3.5e-5),
     [Made(translation=1.0 + 1e-10, estimate=3.5e-5), Made(translation=1.0 - 1e-10, estimate=3.5e-5)],
     {"RVP.translation": "within", "RVP.rotation": "same"}),
]
for what, g, placed, probes, want in cases:
    check(what, statuses(P.judge(g, placed, probes, Scales())), want)

# A run's estimate covers its arithmetic, not the rounding of its data: a
# placement whose loads round anew in single precision differs beyond the
# estimates (1e-16), within what its probes measure.
check("beyond the estimates, within the probes' spread",
      statuses(P.judge(Made(estimate=1e-16), Made(translation=1.0 + 1.5e-8, estimate=1e-16),
                       [Made(translation=1.0 + 1e-8, estimate=1e-16), Made(translation=1.0 - 1e-8, estimate=1e-16)],
                       Scales()))["RVP.translation"], "within")
# Probes in other units of force alone draw no new arithmetic of the
# lengths: a difference they do not reach (8.8e-13 of a frequency, the
# estimates 1e-11) is the arithmetic's where they draw none, a fault where
# they turn or move the case anew.
for what, drawn, want in [("probes that draw no new arithmetic: the estimates stand", False, "within"),
                          ("probes that draw it anew: their spread alone", True, "DIFFERS")]:
    check(what, statuses(P.judge(Made(estimate=5e-12, frequencies=[1413.13]),
                                 Made(estimate=5e-12, frequencies=[1413.13 * (1 + 8.8e-13)]),
                                 [Made(estimate=5e-12, frequencies=[1413.13 * (1 + 8.8e-13)])] * 2,
                                 Scales(), drawn=drawn))["EIG"], want)
for what, placed, want in [("a difference within the estimates is probed", Made(translation=1.0 + 1e-6, estimate=1e-5),
                            True),
                           ("round-off alone is not", Made(translation=1.0 + 1e-14, estimate=1e-5), False)]:
    check(what, P.needsprobes(Made(estimate=1e-5), placed, Scales()), want)

check("a list of numbers in a message is one", P.keyof("MODES 1, 2, 3 AND 4 ARE NEARLY RIGID-BODY MODES: 1E-4"),
      "MODES # ARE NEARLY RIGID-BODY MODES")

# The known list: by figure, up to its size; a verdict by its words.
with tempfile.NamedTemporaryFile("w", suffix=".txt", delete=False) as f:
    f.write('# listed\n'
            'roof-* moved-1km * KRT.force 9.0e-07  # the hold follows the corners\' rounding\n'
            'lattice turned-moved-1km-6-digits band verdict "exit 1: LOAD ON A FREEDOM WITHOUT STIFFNESS AT NODE #"'
            '  # its kinks within its digits\n'
            'nothing turned * EIG 1e-9  # listed, not met\n')
known = P.readknown(f.name)
# figure, size | what knownfor says (a line, and whether it covers it)
for what, case, placement, solver, figure, size, want in [
        ("within its size", "roof-n16", "moved-1km", "band", "KRT.force", 8.9e-7, (True, True)),
        ("beyond its size", "roof-n16", "moved-1km", "sparse", "KRT.force", 9.1e-7, (True, False)),
        ("another figure of the same runs", "roof-n16", "moved-1km", "band", "RVP.rotation", 1e-9, (False, False)),
        ("another placement", "roof-n16", "moved-10km", "band", "KRT.force", 1e-9, (False, False)),
        ("the verdict in its words", "lattice", "turned-moved-1km-6-digits", "band", "verdict",
         "exit 1: LOAD ON A FREEDOM WITHOUT STIFFNESS AT NODE #", (True, True)),
        ("another verdict", "lattice", "turned-moved-1km-6-digits", "band", "verdict",
         "exit 1: MECHANISM AT NODE #", (True, False)),
        ("another solver", "lattice", "turned-moved-1km-6-digits", "sparse", "verdict",
         "exit 1: LOAD ON A FREEDOM WITHOUT STIFFNESS AT NODE #", (False, False))]:
    k, covers = P.knownfor(known, case, placement, solver, figure, size)
    check("known list, " + what, (k is not None, covers), want)
check("a line that nothing meets", [k.line() for k in known if k.met is None], ["nothing turned * EIG 1.0e-09"])
for text in ("roof moved-1km band  # a whole run, the old form\n",
             "roof moved-1km band KRT 1e-6  # no such figure\n",
             "roof moved-1km band KRT.force 1e-6\n"):
    with open(f.name, "w") as g:
        g.write(text)
    try:
        P.readknown(f.name)
        print("FAIL: the known list took %r" % text.strip())
        failed = 1
    except P.Refused:
        pass
os.remove(f.name)

# In metres a node tells derbin its digits as the case does, a thousandth
# of them: a whole coordinate (exact to derbin where no coordinate of its
# node shows a digit behind a point) stays so, and a digit shown behind a
# point, or a sixth one, keeps its place.
writer = P.Writer(P.Placement("metres", metres=True))
for node in (("10", "0", "0"), ("2500", "-15", "7"), ("2.5", "10", "0"), ("0.50", "1000", "0"),
             ("998000.0", "1", "2"), ("1234567", "0", "0"), ("-12.5", "866.025", "3000")):
    given = [P.Num(float(t), t) for t in node]
    placed = [writer.coord(float(c) * 1e-3, c, 0.0) for c in given]
    check("metres, the digits of node (%s): %s" % (", ".join(node), ", ".join(c.text for c in placed)),
          "%.6g" % P.nodestep(placed), "%.6g" % (P.nodestep(given) * 1e-3))
    check("metres, the values of node (%s)" % ", ".join(node), [float(c.text) for c in placed],
          [float(t) * 1e-3 for t in node])
sys.exit(failed)
