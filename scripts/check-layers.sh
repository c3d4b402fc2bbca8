#!/usr/bin/env bash
# Fails when a source file includes a layer above its own, or when the quoted includes between the
# source files go round in a circle; prints one line per fault, naming the file, the include and
# the rule. Run from anywhere:
#   scripts/check-layers.sh [SOURCE_TREE]                 the includes (the tree this script is in)
#   scripts/check-layers.sh --calls BUILD_DIR [TREE]      also the calls between the files of ops/
#
# The layers, bottom to top (a file includes its own layer and the layers below it, never one
# beside or above it):
#   0  platform/                       the OS side
#   1  link/  protocol/  chips/        bytes and queues, the protocol's bytes, the chip catalogue
#   2  hex/                            the Intel HEX text (a family's address map uses chips/)
#   3  sim/                            the programmer simulator
#   4  app/  ops/                      the engine (CZelkorDlg and its operations)
#   5  cli/  gui/  win32/              the front ends
# tests/, bench/, fuzz/ and the tests/ folders of gui/ and win32/ may include anything.
#
# Circles: a source file and the header of the same name that it includes (a.cpp with
# #include "a.h") count as one unit, the header and its implementation; every other file is a unit
# of its own. A circle is a chain of quoted includes from a unit back to itself through at least
# one other unit (a.cpp includes b.h and b.cpp includes a.h is one; a header that reaches itself
# through other headers is one too). Only includes that name a file of the tree are followed:
# resolved beside the including file first, then from the top of the tree, then from tests/
# (support/), as the compiler finds them.
#
# Engine members: the front ends drive the engine through its session API (settings in, outcome
# out) or, the windows, as its widget host; none writes a data member of CZelkorDlg itself. A data
# member is any m_ name that app/ZelkorDlg.h uses; in cli/, gui/ and win32/ (not their tests/) a
# member of that name reached with . or -> fails when it is assigned (=, +=, ..., ++, --),
# indexed ([), has its address taken (&x.m_...), or has a method called on it other than the
# reading ones (Data, Size, IsSet, count, find, empty, size, c_str).
# Not caught: a reference bound to a member and written later, an engine member reached without
# . or -> (there is none outside the class), a member written inside an engine method that a front
# end calls (that is the engine's own business). The small dialogs (ops/EraseOptionsDlg.h,
# ops/SpiStatusDlg.h) have members of the same names as the engine's, and the windows fill them as
# widget hosts: in gui/ and win32/ those names are not checked.
#
# Calls: the operations are all members of CZelkorDlg, so their includes cannot show who calls
# whom. With --calls, the engine's objects of ops/ in a built tree (nm, from binutils) must call
# one another one way: a function defined in one file and used by another is an edge, and a circle
# of such edges fails.
set -euo pipefail
root="$(dirname "$0")/.."
build=""
while [ $# -gt 0 ]; do
    case $1 in
    --calls) build=${2:?"--calls needs a build directory"}; shift 2 ;;
    *) root=$1; shift ;;
    esac
done
exec python3 - "$root" "$build" <<'EOF'
import os, re, subprocess, sys


LAYERS = [  # (layer, rank, folders)
    ("platform", 0, ["platform"]),
    ("link", 1, ["link"]),
    ("protocol", 1, ["protocol"]),
    ("chips", 1, ["chips"]),
    ("hex", 2, ["hex"]),
    ("sim", 3, ["sim"]),
    ("engine", 4, ["app", "ops"]),
    ("cli", 5, ["cli"]),
    ("gui", 5, ["gui"]),
    ("win32", 5, ["win32"]),
]
FREE = {"tests", "bench", "fuzz"}
SOURCE = re.compile(r"\.(c|cpp|h|hpp|inc)$")
INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"')

root = os.path.normpath(sys.argv[1])
folder_layer = {f: (name, rank) for name, rank, folders in LAYERS for f in folders}
faults = []


def layer_of(path):
    """(name, rank) of a tree path, None for a folder that may include anything, '?' if unknown."""
    parts = path.split("/")
    if parts[0] in FREE or "tests" in parts[1:-1]:
        return None
    return folder_layer.get(parts[0], "?")


files = []
for top, dirs, names in os.walk(root):
    # Build trees (CMakeCache.txt) and hidden folders are not sources.
    dirs[:] = sorted(d for d in dirs if not d.startswith(".")
                     and not os.path.exists(os.path.join(top, d, "CMakeCache.txt")))
    for n in sorted(names):
        if SOURCE.search(n):
            files.append(os.path.relpath(os.path.join(top, n), root).replace(os.sep, "/"))
known = set(files)


def resolve(path, name):
    for base in (os.path.dirname(path), "", "tests"):
        cand = os.path.normpath(os.path.join(base, name)).replace(os.sep, "/")
        if cand in known:
            return cand
    return None


includes = {}  # file -> [(line, include, resolved file or None)]
for path in files:
    with open(os.path.join(root, path), encoding="utf-8", errors="replace") as f:
        lines = f.readlines()
    includes[path] = [(n, m.group(1), resolve(path, m.group(1)))
                      for n, m in ((n, INCLUDE.match(t)) for n, t in enumerate(lines, 1)) if m]


def unit(path):
    stem, ext = os.path.splitext(path)
    if ext in (".h", ".hpp"):
        return stem
    implements = any(t is not None and os.path.splitext(t)[0] == stem for _, _, t in includes[path])
    return stem if implements else path


edges = {}  # unit -> {unit: (file, line, include)}
for path in files:
    layer = layer_of(path)
    if layer == "?":
        faults.append(f"{path}: folder {path.split('/')[0]}/ has no layer: add it to LAYERS in "
                      "scripts/check-layers.sh")
        continue
    for nLine, name, target in includes[path]:
        if target is not None and unit(target) != unit(path):
            edges.setdefault(unit(path), {}).setdefault(unit(target), (path, nLine, name))
        if layer is None:
            continue
        # A generated file (chips/ConfigTable.inc) belongs to the folder it is named under.
        to = layer_of(target) if target else folder_layer.get(name.split("/")[0]) if "/" in name else None
        if to is None or to == "?":
            continue
        if to != layer and to[1] >= layer[1]:
            faults.append(f'{path}:{nLine}: #include "{name}": {layer[0]} (layer {layer[1]}) may not '
                          f"include {to[0]} (layer {to[1]}); a file includes only its own layer and "
                          "those below it")


def circles(edges):
    """The strongly connected components of more than one node (Tarjan, iterative)."""
    index, low, stack, on_stack, comps = {}, {}, [], set(), []
    for start in sorted(edges):
        if start in index:
            continue
        index[start] = low[start] = len(index)
        stack.append(start); on_stack.add(start)
        work = [(start, iter(sorted(edges.get(start, {}))))]
        while work:
            v, it = work[-1]
            w = next(it, None)
            if w is not None:
                if w not in index:
                    index[w] = low[w] = len(index)
                    stack.append(w); on_stack.add(w)
                    work.append((w, iter(sorted(edges.get(w, {})))))
                elif w in on_stack:
                    low[v] = min(low[v], index[w])
                continue
            work.pop()
            if work:
                low[work[-1][0]] = min(low[work[-1][0]], low[v])
            if low[v] == index[v]:
                comp = []
                while True:
                    w = stack.pop(); on_stack.discard(w); comp.append(w)
                    if w == v:
                        break
                if len(comp) > 1:
                    comps.append(sorted(comp))
    return comps


for comp in circles(edges):
    links = [f'{f}:{n} #include "{i}"' for u in comp for t, (f, n, i) in sorted(edges[u].items())
             if t in comp]
    faults.append(f"circle between files {', '.join(comp)}: {'; '.join(links)}; the includes of "
                  "files must go one way")

def without_comments_and_strings(text):
    text = re.sub(r'"(?:\\.|[^"\\\n])*"', '""', text)
    text = re.sub(r"'(?:\\.|[^'\\\n])*'", "''", text)
    text = re.sub(r"/\*.*?\*/", " ", text, flags=re.S)
    return re.sub(r"//[^\n]*", "", text)


engine_header = os.path.join(root, "app", "ZelkorDlg.h")
if os.path.exists(engine_header):
    with open(engine_header, encoding="utf-8", errors="replace") as f:
        members = set(re.findall(r"\bm_\w+", without_comments_and_strings(f.read())))
    READING = {"Data", "Size", "IsSet", "count", "find", "empty", "size", "c_str"}
    ACCESS = re.compile(r"(?:(?<![&\w)\]])(&)\s*)?\b\w+(?:\(\)|\[\w*\])?\s*(?:\.|->)\s*(m_\w+)\b\s*"
                        r"(=(?!=)|[-+*/%|&^]=|<<=|>>=|\+\+|--|\[|(?:\.|->)\s*(\w+)\s*\()?")
    dialog_members = set()
    for header in ("ops/EraseOptionsDlg.h", "ops/SpiStatusDlg.h"):
        if os.path.exists(os.path.join(root, header)):
            with open(os.path.join(root, header), encoding="utf-8", errors="replace") as f:
                dialog_members |= set(re.findall(r"\bm_\w+", without_comments_and_strings(f.read())))
    for path in files:
        parts = path.split("/")
        if parts[0] not in ("cli", "gui", "win32") or "tests" in parts[1:-1]:
            continue
        checked = members if parts[0] == "cli" else members - dialog_members
        with open(os.path.join(root, path), encoding="utf-8", errors="replace") as f:
            code = without_comments_and_strings(f.read())
        for m in ACCESS.finditer(code):
            address, name, op, method = m.groups()
            if name not in checked or not (address or (op and (method is None or method not in READING))):
                continue
            nLine = code.count("\n", 0, m.start()) + 1
            what = "takes the address of" if address else f"calls {method}() on" if method else "writes"
            faults.append(f"{path}:{nLine}: {what} the engine's member {name}: a front end goes "
                          "through the session API (app/Session.h: CSessionSettings, CSessionObserver, "
                          "Run) or its widget host")

build = sys.argv[2]
if build:
    objdir = os.path.join(build, "CMakeFiles", "zelkor_core.dir", "ops")
    objects = sorted(f for f in os.listdir(objdir) if f.endswith(".o")) if os.path.isdir(objdir) else []
    if not objects:
        faults.append(f"{objdir}: no objects of ops/ (build the tree first)")

    def nm(obj, flag):
        return subprocess.run(["nm", "-C", flag, os.path.join(objdir, obj)], check=True,
                              capture_output=True, text=True).stdout.splitlines()

    def source(obj):
        return "ops/" + obj[:-len(".o")]

    defined = {}  # function -> file (strong text symbols only: an inline function is nobody's)
    for obj in objects:
        for line in nm(obj, "--defined-only"):
            parts = line.split(" ", 2)
            if len(parts) == 3 and parts[1] == "T":
                defined[parts[2]] = source(obj)
    calls = {}  # file -> {file: a function of it that the file calls}
    for obj in objects:
        for line in nm(obj, "--undefined-only"):
            name = line.strip()[2:].strip()
            if defined.get(name, source(obj)) != source(obj):
                calls.setdefault(source(obj), {}).setdefault(defined[name], name)
    for comp in circles(calls):
        links = [f"{f} calls {name} of {t}" for f in comp for t, name in sorted(calls[f].items())
                 if t in comp]
        faults.append(f"circle of calls between {', '.join(comp)}: {'; '.join(links)}; the "
                      "operations must call one another one way (move what they share to a file "
                      "of its own)")

for fault in faults:
    print(f"check-layers: {fault}", file=sys.stderr)
if faults:
    sys.exit(1)
print(f"{len(files)} files: no include reaches a higher layer, no circle between files"
      + (f"; {len(objects)} objects of ops/ call one another one way" if build else ""))
EOF
