#!/usr/bin/env python3
"""Writes the configuration-word table of the catalogue's PICs from gputils' device headers.

usage: gen_config_table.py CATALOGUE_CPP HEADER_DIR OUTPUT

For every PIC of the catalogue (chips/Catalogue.cpp, families 1 to 6) the header p<chip>.inc
gives, per configuration word (PIC12/PIC16) or byte (PIC18), the options as EQU lines: a value
that clears the option's bits, and a one-line description. Options of one setting stand together,
a blank line between settings. PIC18 headers also list the settings as the CONFIG directive names
them ("OSC = HS"); those names are used where they pair up with the EQU groups.

Chips without a header get no table; they are listed in the output and on standard error.
"""

import os
import re
import sys

# Catalogue names that gputils knows only by their variants. Every variant must give the same
# table, or the chip gets none.
VARIANTS = {
    "rfPIC12C509": ["rf509af", "rf509ag"],
    "rfPIC12F675": ["rf675f", "rf675h", "rf675k"],
}

RE_ROW = re.compile(r'\.pszName\s*=\s*"([^"]*)"\s*,\s*\.nAlgorithm\s*=\s*(\d+)')
RE_SECTION = re.compile(r"^;-----\s*(CONFIG\w*)\s+Options")
RE_OTHER_SECTION = re.compile(r"^;-----")
RE_EQU = re.compile(r"^(_\w+)\s+EQU\s+H'([0-9A-Fa-f]+)'\s*(?:;\s*(.*?))?\s*$")
RE_ADDRESS = re.compile(r"^(_CONFIG\w*)\s+EQU\s+H'([0-9A-Fa-f]+)'")
RE_BLOCK_SETTING = re.compile(r"^;   (\S.*):\s*$")
RE_BLOCK_OPTION = re.compile(r"^;     (\w+) = (\S+)\s*(.*?)\s*$")


class Fail(Exception):
    pass


def catalogue_pics(path):
    names = []
    with open(path, encoding="utf-8") as f:
        for m in RE_ROW.finditer(f.read()):
            if 1 <= int(m.group(2)) <= 6:
                names.append(m.group(1))
    if not names:
        raise Fail(f"{path}: no PIC rows found")
    return names


def header_names(chip):
    if chip.strip() in VARIANTS:
        return VARIANTS[chip.strip()]
    name = chip.strip().lower()
    if name.startswith("pic"):
        name = name[3:]
    return [name]


def read_header(path):
    """Sections (name, [groups of (name, value, description)]), word addresses, CONFIG block."""
    sections = []
    addresses = {}
    block = []
    in_block = False
    section = None
    group = []

    def close_group():
        nonlocal group
        if section is not None and group:
            section[1].append(group)
        group = []

    with open(path, encoding="latin-1") as f:
        lines = [line.rstrip("\r\n") for line in f]
    for line in lines:
        if "superseded by the CONFIG directive" in line:
            in_block = True
            continue
        if in_block:
            if line.startswith(";====="):
                in_block = False
            elif m := RE_BLOCK_SETTING.match(line):
                block.append([None, m.group(1), []])
            elif (m := RE_BLOCK_OPTION.match(line)) and block:
                if block[-1][0] not in (None, m.group(1)):
                    raise Fail(f"{path}: CONFIG block mixes {block[-1][0]} and {m.group(1)}")
                block[-1][0] = m.group(1)
                block[-1][2].append((m.group(2), m.group(3)))
            continue
        if "Configuration Bits" in line and not sections:
            # The oldest headers list the options right after this banner, without a section line.
            close_group()
            section = ("CONFIG", [])
            sections.append(section)
            continue
        if m := RE_SECTION.match(line):
            close_group()
            if sections and sections[-1][0] == "CONFIG" and not sections[-1][1]:
                sections.pop()
            section = (m.group(1), [])
            sections.append(section)
            continue
        if RE_OTHER_SECTION.match(line) or line.strip().upper() == "LIST":
            close_group()
            section = None
            continue
        if m := RE_ADDRESS.match(line):
            addresses[m.group(1)[1:]] = int(m.group(2), 16)
            continue
        if section is None:
            continue
        if not line.strip():
            close_group()
        elif m := RE_EQU.match(line):
            group.append((m.group(1), int(m.group(2), 16), m.group(3) or ""))
    close_group()
    return sections, addresses, block


def split_runs(group):
    """Old headers put every option of a word in one run: settings are the names that share their
    first word (_CP_ON, _CP_OFF) or, failing that, their last (_LP_OSC, _XT_OSC)."""
    runs = []
    i = 0
    while i < len(group):
        tokens = group[i][0].strip("_").split("_")
        j = i + 1
        while j < len(group) and group[j][0].strip("_").split("_")[0] == tokens[0]:
            j += 1
        if j == i + 1 and len(tokens) > 1:
            while j < len(group) and group[j][0].strip("_").split("_")[-1] == tokens[-1]:
                j += 1
        runs.append(group[i:j])
        i = j
    return runs


def distinct(group):
    """The options of a group by value, in order of first appearance: (name, value, description)."""
    seen = {}
    for name, value, text in group:
        if value not in seen:
            seen[value] = (name, value, text)
    return list(seen.values())


def common(lists, from_end):
    out = []
    for parts in zip(*[reversed(x) if from_end else x for x in lists]):
        if len(set(parts)) != 1:
            break
        out.append(parts[0])
    return list(reversed(out)) if from_end else out


def derived_names(options, strip_suffix):
    """Setting and option names from the EQU names: the words all names share at the front (or,
    failing that, at the end) name the setting, the rest the option."""
    tokens = [name.strip("_").split("_") for name, _, _ in options]
    if strip_suffix:
        tail = common(tokens, True)
        if tail and re.fullmatch(r"\d[LH]?", tail[-1]) and all(len(t) > 1 for t in tokens):
            tokens = [t[:-1] for t in tokens]
    head = common(tokens, False)
    if len(tokens) == 1 or any(len(t) == len(head) for t in tokens):
        head = tokens[0][:-1] if len(tokens) == 1 else head[:-1]
    if head:
        return "_".join(head), ["_".join(t[len(head):]) for t in tokens]
    tail = common(tokens, True)
    if tail and all(len(t) > len(tail) for t in tokens):
        return "_".join(tail), ["_".join(t[: len(t) - len(tail)]) for t in tokens]
    raise Fail("no setting name in " + " ".join(name for name, _, _ in options))


def word_address(name, addresses, pic18):
    """HEX byte address of a configuration word or byte."""
    if pic18:
        m = re.fullmatch(r"CONFIG(\d+)([LH])", name)
        if not m:
            raise Fail(f"PIC18 configuration byte {name}")
        return 0x300000 + 2 * (int(m.group(1)) - 1) + (1 if m.group(2) == "H" else 0)
    if name in addresses:
        return 2 * addresses[name]
    if name == "CONFIG" and not addresses:
        return 2 * 0x2007  # the oldest 14-bit headers name no address
    raise Fail(f"no address for {name}")


def chip_table(path):
    sections, addresses, block = read_header(path)
    sections = [s for s in sections if s[1]]
    if not sections:
        raise Fail(f"{path}: no configuration options")
    pic18 = any(a >= 0x300000 for a in addresses.values())
    twelve_bit = not pic18 and addresses.get("CONFIG") == 0xFFF
    full = 0xFF if pic18 else 0xFFF if twelve_bit else 0x3FFF
    words = []
    for name, groups in sections:
        settings = []
        for group in groups:
            runs = [group] if len({g[0].strip("_").split("_")[0] for g in group}) == 1 or any(
                g[2] for g in group) else split_runs(group)
            for run in runs:
                options = distinct(run)
                mask = 0
                for _, value, _ in options:
                    mask |= full & ~value
                settings.append([options, mask])
        words.append((name, word_address(name, addresses, pic18), settings))

    # PIC18: the CONFIG directive's names, when they pair up with the groups one to one.
    flat = [s for _, _, settings in words for s in settings]
    paired = pic18 and len(block) == len(flat) and all(
        len(b[2]) == len(s[0]) and all(not t or not bt or t == bt for (_, _, t), (_, bt) in zip(s[0], b[2]))
        for b, s in zip(block, flat))
    if pic18 and not paired:
        print(f"gen_config_table: {path}: CONFIG names do not pair up, names taken from the EQUs",
              file=sys.stderr)
    table = []
    i = 0
    for name, address, settings in words:
        out = []
        for options, mask in settings:
            if paired:
                setting = block[i][0]
                names = [o for o, _ in block[i][2]]
                texts = [t or bt for (_, _, t), (_, bt) in zip(options, block[i][2])]
            else:
                setting, names = derived_names(options, pic18)
                texts = [t for _, _, t in options]
            i += 1
            if mask == 0:
                continue  # an option that changes no bit decodes nothing
            out.append((setting, mask, [(n, v & mask, t) for n, (_, v, _), t in zip(names, options, texts)]))
        if out:
            table.append((name, address, 2 if not pic18 else 1, out))
    return table


def c_string(text):
    return '"' + text.replace("\\", "\\\\").replace('"', '\\"') + '"'


def emit(tables, missing, out):
    lines = [
        "// Generated by scripts/gen_config_table.py from gputils' device headers. Do not edit.",
        "// Catalogue PICs that gputils does not know (no table): " + (", ".join(missing) or "none") + ".",
        "",
    ]
    options, settings, words, chips = [], [], [], []
    for chip, table in tables:
        word_first = len(words)
        for name, address, width, settings_of_word in table:
            setting_first = len(settings)
            for setting, mask, opts in settings_of_word:
                option_first = len(options)
                for n, v, t in opts:
                    options.append(f"    {{{c_string(n)}, 0x{v:04X}, {c_string(t)}}},")
                settings.append(f"    {{{c_string(setting)}, 0x{mask:04X}, {option_first}, {len(opts)}}},")
            words.append(f"    {{{c_string(name)}, 0x{address:06X}, {width}, {setting_first}, "
                         f"{len(settings) - setting_first}}},")
        chips.append(f"    {{{c_string(chip)}, {word_first}, {len(words) - word_first}}},")
    lines.append("// clang-format off")
    lines.append("constexpr CConfigOption kConfigOptions[] = {")
    lines += options
    lines.append("};")
    lines.append("constexpr CConfigSetting kConfigSettings[] = {")
    lines += settings
    lines.append("};")
    lines.append("constexpr CConfigWord kConfigWords[] = {")
    lines += words
    lines.append("};")
    lines.append("constexpr CChipConfig kChipConfigs[] = {")
    lines += chips
    lines.append("};")
    lines.append("// clang-format on")
    text = "\n".join(lines) + "\n"
    try:
        with open(out, encoding="utf-8") as f:
            if f.read() == text:
                return  # unchanged: nothing that includes it is rebuilt
    except OSError:
        pass
    tmp = out + ".tmp"
    with open(tmp, "w", encoding="utf-8") as f:
        f.write(text)
    os.replace(tmp, out)


def main(argv):
    if len(argv) != 4:
        print(__doc__.strip().splitlines()[2], file=sys.stderr)
        return 2
    catalogue, header_dir, out = argv[1:]
    try:
        tables, missing = [], []
        for chip in catalogue_pics(catalogue):
            paths = [os.path.join(header_dir, f"p{h}.inc") if not h.startswith("rf") else
                     os.path.join(header_dir, f"{h}.inc") for h in header_names(chip)]
            if not all(os.path.isfile(p) for p in paths):
                missing.append(chip.strip())
                continue
            found = [chip_table(p) for p in paths]
            if any(t != found[0] for t in found):
                print(f"gen_config_table: {chip}: the variants differ; no table", file=sys.stderr)
                missing.append(chip.strip())
                continue
            tables.append((chip, found[0]))
        if not os.path.isdir(header_dir) or not tables:
            raise Fail(f"{header_dir}: no gputils device headers (install gputils)")
        if missing:
            print("gen_config_table: no configuration table (gputils does not know them): " + ", ".join(missing),
                  file=sys.stderr)
        emit(tables, missing, out)
    except (Fail, OSError) as e:
        print(f"gen_config_table: {e}", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
