#!/usr/bin/python3
"""Finds the popups in a screenshot (binary PPM from grim) of a desktop whose bottom-right quarter shows
only the plain background: prints one line "x y width height" per popup, upper first. A popup is a
rectangle of pixels other than the background colour, found along the column `x`."""
import sys


def read_ppm(path):
    data = open(path, "rb").read()
    fields, pos = [], 0
    while len(fields) < 4:
        while data[pos:pos + 1].isspace():
            pos += 1
        if data[pos:pos + 1] == b"#":
            pos = data.index(b"\n", pos)
            continue
        end = pos
        while not data[end:end + 1].isspace():
            end += 1
        fields.append(data[pos:end])
        pos = end
    assert fields[0] == b"P6" and fields[3] == b"255", "not an 8-bit binary PPM"
    width, height = int(fields[1]), int(fields[2])
    return width, height, data[pos + 1:]


def main():
    path, column = sys.argv[1], int(sys.argv[2])
    width, height, pixels = read_ppm(path)

    def px(x, y):
        i = (y * width + x) * 3
        return pixels[i:i + 3]

    background = px(width - 1, height // 2)  # the right edge, halfway down: no popup reaches there
    runs, start = [], None
    for y in range(height // 2, height):
        inside = px(column, y) != background
        if inside and start is None:
            start = y
        if not inside and start is not None:
            runs.append((start, y))
            start = None
    if start is not None:
        runs.append((start, height))
    for top, bottom in runs:
        middle = (top + bottom) // 2
        left = column
        while left > width // 2 and px(left - 1, middle) != background:
            left -= 1
        right = column
        while right < width and px(right, middle) != background:
            right += 1
        print(left, top, right - left, bottom - top)


main()
