#!/usr/bin/env python3
"""check-windows-zip.py ZIP [LICENSE]

Checks what the Windows zip hands out: one top folder named as the zip with both programs, the
help pages, README.txt, LICENSE.txt (the repository's LICENSE), the notices of what is linked in,
and the English catalogue where the programs look for it; both programs stripped, each with a
version resource naming itself and the version, and the icon. Exit 1 with every fault on stderr.
"""
import os
import re
import subprocess
import sys
import tempfile
import zipfile

OBJDUMP = os.environ.get('OBJDUMP', 'x86_64-w64-mingw32-objdump')
NOTICES = ['CLI11.txt', 'MinGW-w64 and winpthreads.txt', 'GCC runtime.txt']
RT_GROUP_ICON = 0x0e
RT_VERSION = 0x10


def resource_types(path):
    """The type ids of the top level of the program's resource directory."""
    out = subprocess.run([OBJDUMP, '-p', path], check=True, capture_output=True, text=True).stdout
    types = set()
    in_rsrc = False
    for line in out.splitlines():
        if 'The .rsrc Resource Directory section' in line:
            in_rsrc = True
        elif in_rsrc:
            m = re.match(r'^[0-9a-f]+   Entry: ID: (0x[0-9a-f]+)', line)
            if m:
                types.add(int(m.group(1), 16))
    return types


def section_names(path):
    out = subprocess.run([OBJDUMP, '-h', path], check=True, capture_output=True, text=True).stdout
    return [m.group(1) for m in re.finditer(r'^\s*\d+\s+(\S+)\s', out, re.M)]


def has_symbols(path):
    out = subprocess.run([OBJDUMP, '-t', path], check=True, capture_output=True, text=True).stdout
    return re.search(r'^\[\s*\d+\]', out, re.M) is not None


def version_value(data, key):
    """A value of the version resource's string table, "" when the key is not there."""
    needle = key.encode('utf-16-le') + b'\0\0'
    at = data.find(needle)
    if at < 0:
        return ''
    at += len(needle)
    at += (4 - at % 4) % 4  # the value starts on a 32-bit boundary of the file
    end = at
    while end + 1 < len(data) and data[end:end + 2] != b'\0\0':
        end += 2
    return data[at:end].decode('utf-16-le', 'replace')


def main():
    if len(sys.argv) < 2:
        print(__doc__.strip().splitlines()[0], file=sys.stderr)
        return 2
    zip_path = sys.argv[1]
    license_path = sys.argv[2] if len(sys.argv) > 2 else os.path.join(
        os.path.dirname(os.path.abspath(__file__)), '..', 'LICENSE')
    top = os.path.basename(zip_path)[:-len('.zip')]
    m = re.match(r'zelkor-([0-9.]+)-windows-x64$', top)
    faults = []
    if not m:
        print('check-windows-zip: %s is not named zelkor-VERSION-windows-x64.zip' % zip_path, file=sys.stderr)
        return 1
    version = m.group(1)

    with zipfile.ZipFile(zip_path) as archive, tempfile.TemporaryDirectory() as tmp:
        names = archive.namelist()
        outside = [n for n in names if not n.startswith(top + '/')]
        if outside:
            faults.append('outside the folder %s/: %s' % (top, ', '.join(outside)))
        archive.extractall(tmp)
        root = os.path.join(tmp, top)

        def read(name):
            with open(os.path.join(root, name), 'rb') as f:
                return f.read()

        def need(name):
            path = os.path.join(root, name)
            if not os.path.isfile(path) or os.path.getsize(path) == 0:
                faults.append('missing or empty: ' + name)
                return False
            return True

        for name in ['zelkor.exe', 'zelkor-cli.exe', 'zelkor_ru.html', 'zelkor_en.html', 'README.txt',
                     'LICENSE.txt'] + ['notices/' + n for n in NOTICES]:
            need(name)

        if need('LICENSE.txt'):
            with open(license_path, 'rb') as f:
                if read('LICENSE.txt') != f.read():
                    faults.append('LICENSE.txt is not the repository\'s LICENSE')

        mo = 'locale/en/LC_MESSAGES/zelkor.mo'
        if need(mo):
            data = read(mo)
            if data[:4] not in (b'\xde\x12\x04\x95', b'\x95\x04\x12\xde'):
                faults.append(mo + ' is no gettext catalogue')
            elif b'Reading complete.' not in data:
                faults.append(mo + ' lacks the English texts')

        if need('README.txt') and b'zelkor-cli' not in read('README.txt'):
            faults.append('README.txt does not name zelkor-cli')

        for exe in ['zelkor.exe', 'zelkor-cli.exe']:
            path = os.path.join(root, exe)
            if not os.path.isfile(path):
                continue
            debug = [s for s in section_names(path) if s.startswith('.debug')]
            if debug or has_symbols(path):
                faults.append('%s is not stripped (%s)' % (exe, ', '.join(debug) or 'symbols'))
            types = resource_types(path)
            if RT_VERSION not in types:
                faults.append(exe + ' has no version resource')
            if RT_GROUP_ICON not in types:
                faults.append(exe + ' has no icon')
            data = read(exe)
            for key, want in [('OriginalFilename', exe), ('ProductVersion', version), ('FileVersion', version),
                              ('ProductName', 'Zelkor')]:
                got = version_value(data, key)
                if got != want:
                    faults.append('%s: %s is "%s", not "%s"' % (exe, key, got, want))

    for fault in faults:
        print('check-windows-zip: ' + fault, file=sys.stderr)
    if not faults:
        print('check-windows-zip: %s holds what it should (%d files)' % (zip_path, len(names)))
    return 1 if faults else 0


if __name__ == '__main__':
    sys.exit(main())
