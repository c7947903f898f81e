#!/usr/bin/env python3
"""Measures the picture title1 draws in a terminal window from a screenshot, against the frame
title1-capture --png made of the same moment, for the xterm end-to-end tests.

  screenshot_picture.py aspect SHOT.png FRAME.png
      Prints the picture's width over its height as the window shows it, found from the box
      around its lit pixels (the held picture's frame runs round its edge) and the same box in
      the 320x200 frame, whose own pixels are 4:3 on the monitor (1.3333).
  screenshot_picture.py margins SHOT.png FRAME.png SCALE
      Prints the share of the pixels in a ring RING pixels wide round the picture (placed as
      for exact) that are black: a terminal's own background beside an image shows there.
  screenshot_picture.py exact SHOT.png FRAME.png SCALE
      Prints the share of the frame's lit pixels the window shows exactly (each channel within
      TOLERANCE, as sixel gives colours in percent), each drawn SCALE pixels wide and, at 4:3,
      its row r from row (6 SCALE r + 4) / 5 on, and the share of all its pixels: the picture
      is found by lining up the two boxes. The held picture is mostly black, which any drawing
      gets right.
"""
import subprocess
import sys

TOLERANCE = 3
RING = 12


def load(path):
    size = subprocess.run(["identify", "-format", "%w %h", path], capture_output=True,
                          text=True, check=True).stdout.split()
    width, height = int(size[0]), int(size[1])
    data = subprocess.run(["convert", path, "-depth", "8", "rgb:-"], capture_output=True,
                          check=True).stdout
    return width, height, data


def pixel(image, x, y):
    width, _, data = image
    i = (y * width + x) * 3
    return data[i], data[i + 1], data[i + 2]


def lit_box(image):
    """The box around the pixels that are coloured: neither near black nor grey, as a window's
    own frame, bars and background are."""
    width, height, _ = image
    xs, ys = [], []
    for y in range(height):
        for x in range(width):
            p = pixel(image, x, y)
            if max(p) > 60 and max(p) - min(p) > 40:
                xs.append(x)
                ys.append(y)
    if not xs:
        return None
    return min(xs), min(ys), max(xs) + 1, max(ys) + 1


def main(argv):
    mode, shot_path, frame_path = argv[1], argv[2], argv[3]
    shot, frame = load(shot_path), load(frame_path)
    shot_box, frame_box = lit_box(shot), lit_box(frame)
    if shot_box is None or frame_box is None:
        print("0")
        return 0
    if mode == "aspect":
        shown = (shot_box[2] - shot_box[0]) / (shot_box[3] - shot_box[1])
        source = (frame_box[2] - frame_box[0]) / (frame_box[3] - frame_box[1])
        # The whole 320x200 picture is 4:3, so a box of w x h pixels is 4/3 * (w/320) / (h/200)
        # of its height wide: the picture's aspect is 1.6 times the shown box's over its own.
        print("%.4f" % (1.6 * shown / source))
        return 0
    scale = int(argv[4])

    def first_row(row):
        return (6 * scale * row + 4) // 5

    left = shot_box[0] - frame_box[0] * scale
    top = shot_box[1] - first_row(frame_box[1])
    if mode == "margins":
        right, bottom = left + 320 * scale, top + first_row(200)
        black = ring = 0
        for y in range(max(0, top - RING), min(shot[1], bottom + RING)):
            for x in range(max(0, left - RING), min(shot[0], right + RING)):
                if left <= x < right and top <= y < bottom:
                    continue
                ring += 1
                black += max(pixel(shot, x, y)) <= TOLERANCE
        print("%.4f" % (black / max(ring, 1)))
        return 0
    exact = total = exact_lit = lit = 0
    for y in range(200):
        for x in range(320):
            sx, sy = left + x * scale, top + first_row(y)
            b = pixel(frame, x, y)
            total += 1
            lit += max(b) > 0
            if 0 <= sx < shot[0] and 0 <= sy < shot[1]:
                a = pixel(shot, sx, sy)
                if max(abs(p - q) for p, q in zip(a, b)) <= TOLERANCE:
                    exact += 1
                    exact_lit += max(b) > 0
    print("%.4f %.4f" % (exact_lit / max(lit, 1), exact / total))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
