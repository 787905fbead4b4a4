#!/usr/bin/env python3
"""The README's round (tests/readme/headless_round.py) reads every figure the
README states, wherever it stands, or fails: it runs on copies of the
README with figures planted in it. Right figures in new places (a comment
line of its own, a third block, a fenced block, the text, inline code,
quotes, other spellings, a second worked example on another model) pass;
wrong ones fail, each named in the round's listing: in the comments of the
derbin block, on comment lines of their own, in a third block, in a fenced
block, in the text, inline code and quotes (the model's description, the
run flags, the limits of a model's name), in the second example, a figure
in words the round cannot read, and one in the comment of a line the
round does not run. Each copy changes the README at places that must each
be found once, so that a reworded README fails here too.

    tests/readme/statements.py SOURCE_DIR PROGRAM_FOLDER
"""
import concurrent.futures
import os
import shutil
import subprocess
import sys
import tempfile

DERBIN = "    cat ~/fea/cantilever.RVP    # node 5 moves -35.03 along Z\n"
ANALYSIS = "    ./calvorn --analysis-type ~/fea/cantilever.tek      # prints 3\n"
AFTER = "checks the figures in their comments.\n"


def block(line):
    """A third block after the paragraph that follows the derbin block."""
    return (AFTER, AFTER + "\n    " + line + "\n")


def fenced(line):
    """The same as a fenced block."""
    return (AFTER, AFTER + "\n```sh\n" + line + "\n```\n")


def portal(figure, text):
    """A second worked example after the paragraph that follows the derbin
    block: the portal frame analysed the same way, node 3 stated to move by
    FIGURE along Z, and TEXT after it."""
    return (AFTER, AFTER + "\nA second model, the portal frame, the same way:\n\n"
            "    cp ../../examples/portal.* ~/fea/\n"
            "    printf '\"%s\"\\r\\n0,1,3,0,1,1,1,1\\r\\n' ~/fea/portal > VOD.CTR\n"
            "    QT_QPA_PLATFORM=offscreen ./derbin; echo \"exit $?\"\n"
            "    cat ~/fea/portal.RVP    # node 3 moves " + figure + " along Z\n\n" + text + "\n")


PORTALFLAGS = ("Its control file sets eight run flags (here: no frequencies, mass, analysis type 3, no\n"
               "renumbering, stiffness, solve, line-element and nodal stresses) too;")
LATER = "`./run.sh` runs this round"


# name | the changes (old, new), each found once | status | what the listing says
CASES = [
    ("right figures in new places", [
        (DERBIN, DERBIN + "    # node 5 moves \u221235.03 along Z\n"),
        (ANALYSIS, ANALYSIS + "    # prints 3\n"),
        block("cat ~/fea/cantilever.RVP    # node 5 moves -3.503e1 along Z"),
        fenced("./calvorn --analysis-type ~/fea/cantilever.tek   # prints 3"),
        portal("-3.750", PORTALFLAGS + " node 2 moves `0.0190` along X."),
        ("checks the figures in their comments.", "checks the figures in their comments: node 5 moves -35.03 along Z."),
        ("Close it.", "Close it; after the analysis node 5 moves `-35.03` along Z."),
        (LATER, "For the cantilever, \"node 5 moves -35.03 along Z\". " + LATER),
    ], 0, []),
    ("wrong figures in the blocks and the text", [
        (ANALYSIS, ANALYSIS.replace("prints 3", "prints 4") + "    # prints 2\n"),
        (DERBIN, DERBIN.replace("-35.03", "\u221235.04") + "    # node 5 moves -35.05 along Z\n"),
        block("cat ~/fea/cantilever.RVP    # node 5 moves \u22123.504e1 along Z"),
        fenced("./calvorn --analysis-type ~/fea/cantilever.tek   # prints 5"),
        portal("-3.751", PORTALFLAGS.replace("analysis type 3", "analysis type 2") + " node 2 moves `0.0191` along X."),
        ("checks the figures in their comments.", "checks the figures in their comments: node 5 moves -35.06 along Z."),
        ("four beams, clamped at\n   node 1, a tip load at node 5", "five beams, clamped at\n   node 2, a tip load at node 4"),
        ("analysis type 3, no renumbering", "analysis type 2, renumbering"),
        ("(226 of 255", "(227 of 255"),
        ("up to 29 characters longer", "up to 28 characters longer"),
        ("each take 228)", "each take 227)"),
        ("Close it.", "Close it; after the analysis node 5 moves `-35.07` along Z."),
        (LATER, "For the cantilever, \"node 5 moves -35.08 along Z\". " + LATER),
    ], 1, [
        "# prints 4\" printed \"3\", not 4",
        "# prints 2\" (of the command above) printed \"3\", not 2",
        "# prints 5\" printed \"3\", not 5",
        "\"cat ~/fea/cantilever.RVP    # node 5 moves \u221235.04 along Z\": node 5 of cantilever moves -35.03 along Z (-35.0",
        "(of the command above): node 5 of cantilever moves -35.03 along Z (-35.0",
        "node 5 of cantilever moves -3.503e+01 along Z (-35.0",
        "the README says \"node 5 moves -35.06 along Z\": node 5 of cantilever moves -35.03 along Z (",
        "the README says \"node 5 moves -35.07 along Z\": node 5 of cantilever moves -35.03 along Z (",
        "the README says \"node 5 moves -35.08 along Z\": node 5 of cantilever moves -35.03 along Z (",
        "\"cat ~/fea/portal.RVP    # node 3 moves -3.751 along Z\": node 3 of portal moves -3.750 along Z (",
        "the README says \"node 2 moves 0.0191 along X\": node 2 of portal moves 0.0190 along X (",
        "the control file's analysis type flag is 3, not \"analysis type 2\"",
        "five beams, clamped at node 2, a tip load at node 4\": the model's beams: 4",
        "the model's clamped nodes: [1]",
        "the model's loaded nodes: [5]",
        "the control file's analysis type flag is 3, not \"analysis type 2\"",
        "the control file's renumbering flag is 0, not \"renumbering\"",
        "derbin adds up to 29 characters and allows 226, not at most 29 characters less than a name in its folder may have (227 of 255",
        "derbin adds up to 29 characters, not 28",
        "derbin says \"it has 228 bytes (76 characters\"",
    ]),
    ("figures in words the round cannot read, and of a line it does not run", [
        (DERBIN, DERBIN.replace("-35.03", "about -35.03") + "    # node 5 moves -35.03 mm along Z\n"),
        ("Close it.", "Close it within 2 s."),
        ("eight run\nflags", "seven run\nflags"),
        ("# installs what is missing, builds, runs all tests", "# installs what is missing, builds, runs all 900 tests"),
        ("chooses the stages)", "chooses the stages; the window shows \"12 equations\")"),
        ("Copy an example out", "Copy an example (one of `3`) out"),
    ], 1, [
        "states what this test cannot read: \"node 5 moves about -35.03 along Z\"",
        "states what this test cannot read: \"node 5 moves -35.03 mm along Z\"",
        "Close it within 2 s....\": a figure this test does not read",
        "the control file has 8 run flags (0,1,3,0,1,1,1,1), not \"seven\" of 8 items",
        "\"./test.sh    # installs what is missing, builds, runs all 900 tests\" states what this test cannot read",
        "the README states \"12\" in",
        "the README states \"3)\" in",
    ]),
]


def main():
    if len(sys.argv) != 3:
        sys.exit("usage: tests/readme/statements.py SOURCE_DIR PROGRAM_FOLDER")
    root, programs = (os.path.abspath(a) for a in sys.argv[1:])
    work = tempfile.mkdtemp(prefix="readme-statements.")
    failed = []
    try:
        with open(os.path.join(root, "README.md"), encoding="utf-8") as f:
            readme = f.read()
        trees = []
        for n, (name, changes, _, _) in enumerate(CASES):
            text = readme
            for old, new in changes:
                if text.count(old) != 1:
                    failed.append("%s: the README holds \"%s\" %d times, not once" % (name, old.strip(), text.count(old)))
                text = text.replace(old, new)
            tree = os.path.join(work, str(n))
            os.makedirs(tree)
            os.symlink(os.path.join(root, "examples"), os.path.join(tree, "examples"))
            with open(os.path.join(tree, "README.md"), "w", encoding="utf-8") as f:
                f.write(text)
            trees.append(tree)
        here = os.path.dirname(os.path.abspath(__file__))

        def round_(tree):
            return subprocess.run([sys.executable, os.path.join(here, "headless_round.py"), tree, programs],
                                  capture_output=True, text=True)
        with concurrent.futures.ThreadPoolExecutor(len(trees)) as pool:
            results = list(pool.map(round_, trees))
        for (name, _, status, lines), r in zip(CASES, results):
            said = r.stdout + r.stderr
            if r.returncode != status:
                failed.append("%s: the round ended with %d, not %d:\n%s" % (name, r.returncode, status, said))
                continue
            for line in lines:
                if line not in said:
                    failed.append("%s: the round does not say \"%s\":\n%s" % (name, line, said))
    finally:
        shutil.rmtree(work, ignore_errors=True)
    for f in failed:
        print("FAIL: " + f)
    sys.exit(1 if failed else 0)


if __name__ == "__main__":
    main()
