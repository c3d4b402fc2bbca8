#!/usr/bin/env python3
"""Draws the button pictures and the application icon of the Zelkor window.

Writes XPM files (included by the window's sources) into resources/pictures/ and the icon as PNG
into resources/. Run it again after changing a drawing; the outputs are committed.
"""
import os
import struct
import zlib

GREY = (192, 192, 192)
DARK = (128, 128, 128)
WHITE = (255, 255, 255)
BLACK = (0, 0, 0)
PAPER = (255, 255, 240)
INK = (0, 0, 128)
RED = (200, 0, 0)
GREEN = (0, 150, 0)
BROWN = (140, 90, 30)
GOLD = (220, 170, 0)
CHIP = (40, 40, 40)
TEAL = (0, 120, 120)
LIGHT_TEAL = (90, 190, 190)
PIN = (210, 210, 210)

# 3x5 pixel glyphs for the few letters and digits the pictures use.
FONT = {
    '0': ['111', '101', '101', '101', '111'], '1': ['010', '110', '010', '010', '111'],
    '2': ['111', '001', '111', '100', '111'], '3': ['111', '001', '111', '001', '111'],
    '4': ['101', '101', '111', '001', '001'], '5': ['111', '100', '111', '001', '111'],
    '7': ['111', '001', '010', '010', '010'], '8': ['111', '101', '111', '101', '111'],
    '9': ['111', '101', '111', '001', '111'], 'A': ['010', '101', '111', '101', '101'],
    'F': ['111', '100', '110', '100', '100'], 'P': ['110', '101', '110', '100', '100'],
    'M': ['101', '111', '111', '101', '101'], 'D': ['110', '101', '101', '101', '110'],
    'Z': ['111', '001', '010', '100', '111'], '?': ['111', '001', '011', '000', '010'],
}


class Canvas:
    def __init__(self, w, h, bg=GREY):
        self.w, self.h = w, h
        self.px = [[bg] * w for _ in range(h)]

    def set(self, x, y, c):
        if 0 <= x < self.w and 0 <= y < self.h:
            self.px[y][x] = c

    def rect(self, x, y, w, h, c):
        for j in range(y, y + h):
            for i in range(x, x + w):
                self.set(i, j, c)

    def frame(self, x, y, w, h, c):
        for i in range(x, x + w):
            self.set(i, y, c)
            self.set(i, y + h - 1, c)
        for j in range(y, y + h):
            self.set(x, j, c)
            self.set(x + w - 1, j, c)

    def line(self, x0, y0, x1, y1, c, width=1):
        n = max(abs(x1 - x0), abs(y1 - y0), 1)
        for k in range(n + 1):
            x = x0 + (x1 - x0) * k / n
            y = y0 + (y1 - y0) * k / n
            for dx in range(width):
                for dy in range(width):
                    self.set(int(round(x)) + dx, int(round(y)) + dy, c)

    def disc(self, cx, cy, r, c):
        for j in range(cy - r, cy + r + 1):
            for i in range(cx - r, cx + r + 1):
                if (i - cx) ** 2 + (j - cy) ** 2 <= r * r + r:
                    self.set(i, j, c)

    def text(self, x, y, s, c, scale=1):
        for ch in s:
            for j, row in enumerate(FONT[ch]):
                for i, bit in enumerate(row):
                    if bit == '1':
                        self.rect(x + i * scale, y + j * scale, scale, scale, c)
            x += 4 * scale


def page_of_digits(cv, x, y, star=False):
    cv.rect(x, y, 16, 22, PAPER)
    cv.frame(x, y, 16, 22, BLACK)
    for row, digits in enumerate(['01', '7F', '3A']):
        cv.text(x + 2, y + 3 + row * 6, digits, INK)
    if star:
        sx, sy = x + 12, y + 18
        for d in range(-2, 3):
            cv.set(sx + d, sy, RED)
            cv.set(sx, sy + d, RED)
            cv.set(sx + d, sy + d, RED)
            cv.set(sx + d, sy - d, RED)


def chip(cv, x, y, w=14, h=18):
    for j in range(y + 2, y + h - 1, 3):
        cv.rect(x - 2, j, 2, 2, PIN)
        cv.rect(x + w, j, 2, 2, PIN)
    cv.rect(x, y, w, h, CHIP)
    cv.disc(x + w // 2, y + 1, 1, DARK)


def scales(cv, x, y):
    cv.line(x + 7, y + 2, x + 7, y + 18, BROWN, 2)
    cv.rect(x + 3, y + 18, 10, 2, BROWN)
    cv.line(x, y + 4, x + 14, y + 4, BROWN)
    for px in (x, x + 14):
        cv.line(px, y + 4, px - 2, y + 10, BLACK)
        cv.line(px, y + 4, px + 2, y + 10, BLACK)
        cv.rect(px - 3, y + 10, 7, 2, GOLD)


def arrow(cv, x, y):
    cv.rect(x, y + 8, 10, 4, GREEN)
    for k in range(7):
        cv.line(x + 10 + k, y + 3 + k, x + 10 + k, y + 16 - k, GREEN)


def book(cv, x, y):
    for k in range(2):
        px = x + k * 17
        cv.rect(px, y + 2, 17, 20, PAPER)
        cv.frame(px, y + 2, 17, 20, BLACK)
        for j in range(6, 20, 3):
            cv.line(px + 3, y + j, px + 13, y + j, INK)
    cv.line(x + 17, y + 1, x + 17, y + 22, BLACK, 2)
    cv.rect(x - 2, y + 22, 38, 2, BROWN)


def crossed_page(cv, x, y, letters, colour):
    cv.rect(x, y, 22, 24, PAPER)
    cv.frame(x, y, 22, 24, BLACK)
    cv.text(x + 4, y + 7, letters, colour, 2)
    cv.line(x - 3, y - 1, x + 24, y + 24, RED)
    cv.line(x + 24, y - 1, x - 3, y + 24, RED)


def listing(cv, x, y):
    """Program memory: a blue sheet of indented code lines."""
    cv.rect(x, y, 15, 22, INK)
    for row, (indent, length) in enumerate([(2, 9), (5, 7), (5, 5), (5, 8), (2, 6), (2, 10)]):
        cv.rect(x + indent, y + 3 + row * 3, length - indent + 2, 1, WHITE)


def cylinder(cv, x, y):
    """Data memory: a teal drum of stored data."""
    w, h = 16, 22
    cv.rect(x, y + 2, w, h - 4, TEAL)
    for j, inset in ((0, 3), (1, 1), (h - 2, 1), (h - 1, 3)):
        cv.rect(x + inset, y + j, w - 2 * inset, 1, TEAL)
    cv.rect(x + 3, y + 1, w - 6, 1, LIGHT_TEAL)
    cv.rect(x + 1, y + 2, w - 2, 2, LIGHT_TEAL)
    for j in (9, 15):
        cv.rect(x + 1, y + j, w - 2, 1, LIGHT_TEAL)


def key(cv, x, y):
    cv.disc(x + 6, y + 8, 6, GOLD)
    cv.disc(x + 6, y + 8, 2, GREY)
    cv.rect(x + 11, y + 7, 22, 3, GOLD)
    cv.rect(x + 27, y + 10, 2, 4, GOLD)
    cv.rect(x + 31, y + 10, 2, 5, GOLD)


def question(cv, x, y):
    cv.text(x, y, '?', GREEN, 5)


def picture(subject):
    cv = Canvas(64, 32)
    if subject == 'read':
        book(cv, 14, 4)
    elif subject == 'blchk':
        page_of_digits(cv, 3, 5, star=True)
        scales(cv, 25, 6)
        chip(cv, 46, 7)
    elif subject == 'verif':
        page_of_digits(cv, 3, 5)
        scales(cv, 25, 6)
        chip(cv, 46, 7)
    elif subject == 'load':
        page_of_digits(cv, 5, 5)
        arrow(cv, 25, 6)
        chip(cv, 46, 7)
    elif subject == 'erspm':
        listing(cv, 6, 5)
        crossed_page(cv, 30, 4, 'PM', INK)
    elif subject == 'ersdm':
        cylinder(cv, 5, 5)
        crossed_page(cv, 30, 4, 'DM', TEAL)
    elif subject == 'erscfg':
        key(cv, 14, 8)
    elif subject == 'help':
        question(cv, 25, 4)
    return cv


def pushed(normal):
    """The normal picture inside a raised three-dimensional frame."""
    cv = Canvas(normal.w, normal.h)
    cv.px = [row[:] for row in normal.px]
    w, h = cv.w, cv.h
    for i in range(w):
        cv.set(i, 0, WHITE)
        cv.set(i, h - 1, BLACK)
        cv.set(i, h - 2, DARK)
    for j in range(h - 1):
        cv.set(0, j, WHITE)
        cv.set(w - 1, j, BLACK)
    cv.set(w - 1, h - 1, BLACK)
    return cv


def icon(size):
    cv = Canvas(size, size, (0, 0, 0, 0))
    s = size / 32.0
    body_x, body_y, body_w, body_h = int(7 * s), int(3 * s), int(18 * s), int(26 * s)
    for j in range(int(5 * s), int(28 * s), max(2, int(4 * s))):
        cv.rect(int(3 * s), j, int(4 * s), max(1, int(2 * s)), PIN)
        cv.rect(int(25 * s), j, int(4 * s), max(1, int(2 * s)), PIN)
    cv.rect(body_x, body_y, body_w, body_h, (30, 60, 140))
    cv.disc(int(16 * s), body_y + int(2 * s), max(1, int(2 * s)), (10, 30, 90))
    scale = max(1, int(3 * s))
    cv.text(int(16 * s) - (3 * scale) // 2, int(16 * s) - (5 * scale) // 2, 'Z', (255, 210, 0), scale)
    return cv


def write_xpm(cv, name, path):
    colours = {}
    for row in cv.px:
        for c in row:
            colours.setdefault(c, None)
    chars = '.#abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789+-*=%@$&'
    keys = list(colours)
    assert len(keys) <= len(chars)
    for k, c in enumerate(keys):
        colours[c] = chars[k]
    lines = ['/* XPM */', 'static const char* const %s_xpm[] = {' % name,
             '"%d %d %d 1",' % (cv.w, cv.h, len(keys))]
    for c in keys:
        value = 'None' if len(c) == 4 else '#%02X%02X%02X' % c
        lines.append('"%s c %s",' % (colours[c], value))
    for j, row in enumerate(cv.px):
        lines.append('"%s"%s' % (''.join(colours[c] for c in row), ',' if j < cv.h - 1 else ''))
    lines.append('};')
    with open(path, 'w') as f:
        f.write('\n'.join(lines) + '\n')


def write_png(cv, path):
    raw = b''
    for row in cv.px:
        raw += b'\0' + b''.join(bytes(c) if len(c) == 4 else bytes(c) + b'\xff' for c in row)

    def chunk(tag, data):
        return struct.pack('>I', len(data)) + tag + data + struct.pack('>I', zlib.crc32(tag + data) & 0xFFFFFFFF)

    png = b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', cv.w, cv.h, 8, 6, 0, 0, 0))
    png += chunk(b'IDAT', zlib.compress(raw, 9)) + chunk(b'IEND', b'')
    with open(path, 'wb') as f:
        f.write(png)


def main():
    root = os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'resources')
    pics = os.path.join(root, 'pictures')
    os.makedirs(pics, exist_ok=True)
    for subject in ['read', 'blchk', 'verif', 'load', 'erspm', 'ersdm', 'erscfg', 'help']:
        normal = picture(subject)
        write_xpm(normal, subject + 'u', os.path.join(pics, subject + 'u.xpm'))
        if subject != 'help':
            write_xpm(pushed(normal), subject + 'd', os.path.join(pics, subject + 'd.xpm'))
    write_xpm(Canvas(64, 30), 'ersx', os.path.join(pics, 'ersx.xpm'))
    write_xpm(icon(32), 'zelkor32', os.path.join(pics, 'zelkor32.xpm'))
    write_png(icon(48), os.path.join(root, 'zelkor.png'))
    write_png(icon(128), os.path.join(root, 'zelkor128.png'))


main()
