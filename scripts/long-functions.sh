#!/usr/bin/env bash
# Lists the functions of the program's sources whose bodies run over a number of lines (80 unless
# told), one line each: file, line of the opening brace, name, length from the brace line to the
# closing brace. Exits 1 when it lists any. Tests are not counted. Run from anywhere:
#   scripts/long-functions.sh [--max N] [FOLDER...]      (default: every folder of the program)
#
# The count reads the text, not a parse: comments, strings and preprocessor lines are blanked,
# and a brace opens a function when its header (the text since the last ';', '{' or '}') ends in
# a parameter list and is no 'if', 'for', 'while', 'switch' or initialiser. Lambdas and local
# classes count as part of the function that holds them.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
max=80
folders=()
while [ $# -gt 0 ]; do
    case $1 in
    --max) max=${2:?"--max needs a number of lines"}; shift 2 ;;
    *) folders+=("$1"); shift ;;
    esac
done
if [ ${#folders[@]} -eq 0 ]; then
    folders=(app ops cli gui win32 sim platform hex chips protocol link)
    cd "$root"
fi
exec python3 - "$max" "${folders[@]}" <<'PY'
import os, re, sys

CONTROL = re.compile(r"^(if|for|while|switch|catch|do|else|try)\b")


def blank(text):
    """The text with comments, strings and character literals turned into spaces."""
    out, i, n = [], 0, len(text)
    while i < n:
        if text.startswith("//", i):
            j = text.find("\n", i)
            j = n if j < 0 else j
        elif text.startswith("/*", i):
            j = text.find("*/", i + 2)
            j = n if j < 0 else j + 2
        elif text.startswith('R"', i) and re.match(r'R"([^(\s]*)\(', text[i:]):
            delim = re.match(r'R"([^(\s]*)\(', text[i:]).group(1)
            end = text.find(")" + delim + '"', i)
            j = n if end < 0 else end + len(delim) + 2
        elif text[i] in "\"'":
            j = i + 1
            while j < n and text[j] != text[i] and text[j] != "\n":
                j += 2 if text[j] == "\\" else 1
            j = min(j + 1, n)
        else:
            out.append(text[i])
            i += 1
            continue
        out.append(re.sub(r"[^\n]", " ", text[i:j]))
        i = j
    return re.sub(r"^\s*#.*$", "", "".join(out), flags=re.M)


def functions(path):
    """(name, line of the opening brace, lines) of each function defined in a file."""
    with open(path, encoding="utf-8", errors="replace") as f:
        text = blank(f.read())
    stack, header, line = [], "", 1  # stack: (is a function, name, first line)
    for c in text:
        if c == "\n":
            line += 1
        if c == "{":
            h = " ".join(header.split())
            in_function = any(is_function for is_function, _, _ in stack)
            is_function = (not in_function and "(" in h and ")" in h and not CONTROL.match(h)
                           and not h.endswith("=") and not h.endswith("]"))
            words = h.split("(")[0].split()
            stack.append((is_function, words[-1] if words else "", line))
            header = ""
        elif c == "}":
            if stack:
                is_function, name, start = stack.pop()
                if is_function:
                    yield name, start, line - start + 1
            header = ""
        elif c == ";":
            header = ""
        else:
            header += c


limit, found = int(sys.argv[1]), False
for top in sys.argv[2:]:
    for folder, dirs, names in os.walk(top):
        dirs[:] = sorted(d for d in dirs if d != "tests")
        for name in sorted(names):
            if name.endswith((".cpp", ".h")):
                path = os.path.join(folder, name)
                for function, start, count in functions(path):
                    if count > limit:
                        print(f"{path}:{start}: {function}: {count} lines")
                        found = True
sys.exit(1 if found else 0)
PY
