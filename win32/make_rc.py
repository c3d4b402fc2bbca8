#!/usr/bin/env python3
"""Builds the Windows resources of zelkor.exe from the layout the wx window uses.

make_rc.py XRC CONTROL_IDS PICTURE_DIR OUT_DIR

Writes into OUT_DIR: zelkor.rc (the dialogs 100, 102, 170 and 179 in dialog units, the button
bitmaps, the icon, the About string and the manifest: the common controls 6, per-monitor DPI
awareness (v2), long paths, Windows 10 and 11),
the bitmaps and the icon it names, ComboItems.inc, the combo boxes' items as a C++ table, and
Layout.inc, the control rectangles as a C++ table for the program's tests. Any control whose name has no id fails the build, so that the two
layouts cannot drift apart unnoticed.
"""
import os
import re
import struct
import sys
import xml.etree.ElementTree as ET

NS = '{http://www.wxwidgets.org/wxxrc}'

DIALOG_IDS = {'IDD_ABOUTBOX': 100, 'IDD_ZELKOR_DIALOG': 102, 'IDD_SPI_STATUS': 170,
              'IDD_ERASE_OPTIONS': 179}
# Controls nothing looks up: plain static ids.
STATIC_NAMES = {'IDC_PORT_FRAME', 'IDC_ABOUT_ICON', 'IDC_ABOUT_TEXT'}
# The height of a combo box in a template is that of its dropped list.
COMBO_LIST_HEIGHTS = {'IDC_CHIP_COMBO': 84, 'IDC_VDD_COMBO': 51}
ICON_ID = 128
ABOUT_STRING_ID = 101
ABOUT_STRING = '&About Zelkor...'
# Bitmap resources of the picture buttons: caption + U (normal), D (pushed), X (disabled).
PICTURES = ['readu', 'readd', 'blchku', 'blchkd', 'verifu', 'verifd', 'loadu', 'loadd', 'erspmu',
            'erspmd', 'ersdmu', 'ersdmd', 'erscfgu', 'erscfgd', 'helpu']
DISABLED_PICTURES = {'erspmx': 'ersx', 'ersdmx': 'ersx', 'erscfgx': 'ersx'}
GREY = (192, 192, 192)

MANIFEST = '''<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<assembly xmlns="urn:schemas-microsoft-com:asm.v1" manifestVersion="1.0">
  <assemblyIdentity type="win32" name="Zelkor.Zelkor" version="1.1.0.0" processorArchitecture="*"/>
  <dependency>
    <dependentAssembly>
      <assemblyIdentity type="win32" name="Microsoft.Windows.Common-Controls" version="6.0.0.0"
                        processorArchitecture="*" publicKeyToken="6595b64144ccf1df" language="*"/>
    </dependentAssembly>
  </dependency>
  <compatibility xmlns="urn:schemas-microsoft-com:compatibility.v1">
    <application>
      <!-- Windows 10 and 11 -->
      <supportedOS Id="{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}"/>
    </application>
  </compatibility>
  <application xmlns="urn:schemas-microsoft-com:asm.v3">
    <windowsSettings>
      <dpiAware xmlns="http://schemas.microsoft.com/SMI/2005/WindowsSettings">true/pm</dpiAware>
      <dpiAwareness xmlns="http://schemas.microsoft.com/SMI/2016/WindowsSettings">PerMonitorV2, PerMonitor</dpiAwareness>
      <longPathAware xmlns="http://schemas.microsoft.com/SMI/2016/WindowsSettings">true</longPathAware>
    </windowsSettings>
  </application>
</assembly>
'''


def fail(text):
    sys.exit('make_rc.py: ' + text)


def read_control_ids(path):
    ids = {}
    with open(path, encoding='utf-8') as f:
        for m in re.finditer(r'\b(ID[A-Z]*_[A-Z0-9_]+)\s*=\s*(\d+)', f.read()):
            ids[m.group(1)] = int(m.group(2))
    return ids


def pair(text):
    """'12,34d' -> (12, 34), dialog units only."""
    if not text or not text.endswith('d'):
        fail('a position or size not in dialog units: %r' % text)
    a, b = text[:-1].split(',')
    return int(a), int(b)


def rc_string(text):
    return '"' + text.replace('"', '""') + '"'


def control_id(name, ids):
    if name == 'wxID_OK':
        return 1
    if name in STATIC_NAMES:
        return -1
    if name not in ids:
        fail('no id for control %s' % name)
    return ids[name]


def dialog_styles(style_text):
    styles = ['DS_SETFONT', 'DS_MODALFRAME', 'WS_POPUP']
    for s in (style_text or '').split('|'):
        s = s.strip()
        styles += {'wxCAPTION': ['WS_CAPTION'], 'wxSYSTEM_MENU': ['WS_SYSMENU'],
                   'wxMINIMIZE_BOX': ['WS_MINIMIZEBOX'], 'wxCLOSE_BOX': [], '': []}[s]
    return ' | '.join(styles)


def convert_control(obj, ids):
    """One template line and the layout entry (id, x, y, w, h, kind, visible) of an XRC object."""
    cls = obj.get('class')
    name = obj.get('name')
    nid = control_id(name, ids)
    x, y = pair(obj.findtext(NS + 'pos'))
    w, h = pair(obj.findtext(NS + 'size'))
    label = obj.findtext(NS + 'label') or ''
    style = obj.findtext(NS + 'style') or ''
    hidden = obj.findtext(NS + 'hidden') == '1'
    visible = '' if not hidden else ' | NOT WS_VISIBLE'
    kind = 'kPlain'
    if cls == 'CPictureButton':
        line = 'CONTROL %s, %d, "Button", BS_OWNERDRAW | WS_TABSTOP%s' % (rc_string(label), nid, visible)
        kind = 'kPicture'
    elif cls == 'wxButton':
        word = 'DEFPUSHBUTTON' if obj.findtext(NS + 'default') == '1' else 'PUSHBUTTON'
        line = '%s %s, %d' % (word, rc_string(label), nid)
        line += ', %d, %d, %d, %d, WS_TABSTOP%s' % (x, y, w, h, visible)
        return line, (nid, x, y, w, h, kind, not hidden)
    elif cls == 'wxGauge':
        smooth = ' | PBS_SMOOTH' if 'wxGA_SMOOTH' in style else ''
        line = 'CONTROL "", %d, "msctls_progress32", WS_BORDER%s%s' % (nid, smooth, visible)
    elif cls in ('wxComboBox', 'wxOwnerDrawnComboBox'):
        if h == -1:
            if name not in COMBO_LIST_HEIGHTS:
                fail('no list height for combo %s' % name)
            h = COMBO_LIST_HEIGHTS[name]
        kind = 'kCombo'
        line = 'COMBOBOX %d, %d, %d, %d, %d, CBS_DROPDOWN | CBS_AUTOHSCROLL | WS_VSCROLL | WS_TABSTOP%s' % (
            nid, x, y, w, h, visible)
        return line, (nid, x, y, w, h, kind, not hidden)
    elif cls == 'wxRadioButton':
        group = ' | WS_GROUP' if 'wxRB_GROUP' in style else ''
        line = 'CONTROL %s, %d, "Button", BS_AUTORADIOBUTTON | WS_TABSTOP%s%s' % (
            rc_string(label), nid, group, visible)
    elif cls == 'wxStaticBox':
        # A frame after the radio buttons also ends their group.
        line = 'GROUPBOX %s, %d, %d, %d, %d, %d, WS_GROUP%s' % (rc_string(label), nid, x, y, w, h, visible)
        return line, (nid, x, y, w, h, kind, not hidden)
    elif cls == 'wxTextCtrl':
        line = 'EDITTEXT %d, %d, %d, %d, %d, ES_AUTOHSCROLL | WS_TABSTOP%s' % (nid, x, y, w, h, visible)
        return line, (nid, x, y, w, h, kind, not hidden)
    elif cls == 'wxCheckBox':
        line = 'AUTOCHECKBOX %s, %d, %d, %d, %d, %d, WS_TABSTOP%s' % (
            rc_string(label), nid, x, y, w, h, visible)
        return line, (nid, x, y, w, h, kind, not hidden)
    elif cls == 'wxStaticText':
        line = 'LTEXT %s, %d, %d, %d, %d, %d, SS_NOPREFIX%s' % (rc_string(label), nid, x, y, w, h, visible)
        return line, (nid, x, y, w, h, kind, not hidden)
    elif cls == 'wxStaticBitmap':
        line = 'ICON %d, %d, %d, %d, %d, %d' % (ICON_ID, nid, x, y, w, h)
        return line, (nid, x, y, w, h, 'kIcon', not hidden)
    else:
        fail('no template form for class %s (%s)' % (cls, name))
    line += ', %d, %d, %d, %d' % (x, y, w, h)
    return line, (nid, x, y, w, h, kind, not hidden)


def read_xpm(path):
    with open(path, encoding='ascii') as f:
        rows = re.findall(r'"([^"]*)"', f.read())
    w, h, ncolors, cpp = (int(v) for v in rows[0].split()[:4])
    colours = {}
    for row in rows[1:1 + ncolors]:
        key, rest = row[:cpp], row[cpp:].split()
        value = rest[rest.index('c') + 1]
        colours[key] = None if value.lower() == 'none' else (
            int(value[1:3], 16), int(value[3:5], 16), int(value[5:7], 16))
    pixels = []
    for row in rows[1 + ncolors:1 + ncolors + h]:
        pixels.append([colours[row[i * cpp:(i + 1) * cpp]] for i in range(w)])
    return w, h, pixels


def write_bmp(path, w, h, pixels):
    """24-bit bottom-up BMP; see-through pixels take the window's grey."""
    stride = (w * 3 + 3) & ~3
    body = bytearray()
    for row in reversed(pixels):
        line = bytearray()
        for p in row:
            r, g, b = p if p is not None else GREY
            line += bytes((b, g, r))
        body += line + b'\0' * (stride - len(line))
    header = struct.pack('<IiiHHIIiiII', 40, w, h, 1, 24, 0, len(body), 2835, 2835, 0, 0)
    with open(path, 'wb') as f:
        f.write(b'BM' + struct.pack('<IHHI', 14 + len(header) + len(body), 0, 0, 14 + len(header)))
        f.write(header + body)


def write_ico(path, w, h, pixels):
    """One 32-bit image with alpha and its AND mask."""
    colour = bytearray()
    mask = bytearray()
    mask_stride = ((w + 31) // 32) * 4
    for row in reversed(pixels):
        bits = bytearray(mask_stride)
        for i, p in enumerate(row):
            if p is None:
                colour += b'\0\0\0\0'
                bits[i // 8] |= 0x80 >> (i % 8)
            else:
                colour += bytes((p[2], p[1], p[0], 255))
        mask += bits
    header = struct.pack('<IiiHHIIiiII', 40, w, h * 2, 1, 32, 0, len(colour) + len(mask), 0, 0, 0, 0)
    image = header + colour + mask
    with open(path, 'wb') as f:
        f.write(struct.pack('<HHH', 0, 1, 1))
        f.write(struct.pack('<BBBBHHII', w, h, 0, 0, 1, 32, len(image), 6 + 16))
        f.write(image)


def main():
    if len(sys.argv) != 5:
        sys.exit(__doc__)
    xrc_path, ids_path, picture_dir, out_dir = sys.argv[1:]
    ids = read_control_ids(ids_path)
    os.makedirs(out_dir, exist_ok=True)
    root = ET.parse(xrc_path).getroot()

    rc = ['// Generated by win32/make_rc.py from %s; do not edit.' % os.path.basename(xrc_path),
          '#include <windows.h>', '#include <commctrl.h>', '#pragma code_page(65001)', '',
          'LANGUAGE LANG_RUSSIAN, SUBLANG_DEFAULT', '',
          '1 RT_MANIFEST "zelkor.manifest"',
          '%d ICON "zelkor.ico"' % ICON_ID]
    layout = ['// Generated by win32/make_rc.py; the control rectangles of the templates.']
    items = ['// Generated by win32/make_rc.py; the items of the combo boxes that the layout lists.']
    for name in PICTURES:
        rc.append('%s BITMAP "%s.bmp"' % (name.upper(), name))
    for name, source in sorted(DISABLED_PICTURES.items()):
        rc.append('%s BITMAP "%s.bmp"' % (name.upper(), source))
    rc += ['', 'STRINGTABLE', 'BEGIN', '    %d %s' % (ABOUT_STRING_ID, rc_string(ABOUT_STRING)), 'END']

    for dialog in root.findall(NS + 'object'):
        name = dialog.get('name')
        if name not in DIALOG_IDS:
            fail('no id for dialog %s' % name)
        w, h = pair(dialog.findtext(NS + 'size'))
        rc += ['', '%d DIALOGEX 0, 0, %d, %d' % (DIALOG_IDS[name], w, h),
               'STYLE ' + dialog_styles(dialog.findtext(NS + 'style'))]
        if name == 'IDD_ZELKOR_DIALOG':
            rc.append('EXSTYLE WS_EX_APPWINDOW')
        rc += ['CAPTION ' + rc_string(dialog.findtext(NS + 'title') or ''),
               'FONT 8, "MS Sans Serif"', 'BEGIN']
        layout.append('{%d, %d, %d, {' % (DIALOG_IDS[name], w, h))
        for obj in dialog.findall(NS + 'object'):
            line, entry = convert_control(obj, ids)
            for item in obj.findall(NS + 'content/' + NS + 'item'):
                items.append('{%d, "%s"},' % (entry[0], item.text.replace('\\', '\\\\').replace('"', '\\"')))
            rc.append('    ' + line)
            nid, x, y, cw, ch, kind, visible = entry
            layout.append('    {%d, %d, %d, %d, %d, EControlKind::%s, %s},' % (
                nid, x, y, cw, ch, kind, 'true' if visible else 'false'))
        rc.append('END')
        layout.append('}},')

    for name in PICTURES + sorted(set(DISABLED_PICTURES.values())):
        w, h, pixels = read_xpm(os.path.join(picture_dir, name + '.xpm'))
        write_bmp(os.path.join(out_dir, name + '.bmp'), w, h, pixels)
    w, h, pixels = read_xpm(os.path.join(picture_dir, 'zelkor32.xpm'))
    write_ico(os.path.join(out_dir, 'zelkor.ico'), w, h, pixels)
    with open(os.path.join(out_dir, 'zelkor.manifest'), 'w', encoding='utf-8') as f:
        f.write(MANIFEST)
    with open(os.path.join(out_dir, 'zelkor.rc'), 'w', encoding='utf-8') as f:
        f.write('\n'.join(rc) + '\n')
    with open(os.path.join(out_dir, 'Layout.inc'), 'w', encoding='utf-8') as f:
        f.write('\n'.join(layout) + '\n')
    with open(os.path.join(out_dir, 'ComboItems.inc'), 'w', encoding='utf-8') as f:
        f.write('\n'.join(items) + '\n')


if __name__ == '__main__':
    main()
