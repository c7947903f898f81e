#!/usr/bin/env python3
"""Reads the picture that title1 draws in a tmux pane back out of `tmux capture-pane -e -p -N`,
for the terminal end-to-end tests. It polls the pane itself, every 50 ms, so that a loaded
machine pays for starting Python once per wait, not once per look.

  pane_picture.py match SOCKET EXPECTED COLUMNS ROWS Y0 Y1 SECONDS
      Waits until the pane's picture equals EXPECTED, ImageMagick `txt:` output of the frame
      scaled to the picture's size, over the source rows Y0..Y1 (of 200), every pixel within a
      small tolerance per channel: exit 0 when it does, 1 when SECONDS pass first.
  pane_picture.py lit SOCKET COLUMNS ROWS Y0 Y1 SECONDS
      Waits until some pixel of the picture in source rows Y0..Y1 is not black.
  pane_picture.py close SOCKET EXPECTED COLUMNS ROWS Y0 Y1 SECONDS
      Like match, for a terminal with fewer colours: the mean difference per channel over the
      rows within CLOSE_MEAN, no pixel left at the terminal's default colour.
  pane_picture.py margins SOCKET COLUMNS ROWS SECONDS
      Waits until every cell around the picture is painted black, not left at the default
      background (as an erase without background-colour erase would leave it).
  pane_picture.py garbled SOCKET
      Exit 0 when the pane shows underline, blink, reverse or dim anywhere: what a terminal makes
      of colour codes it does not know.

The pane is the one of session e2e on the tmux server at SOCKET; COLUMNS and ROWS are its size.
The picture's place in it is the largest 4:3 rectangle of half-block pixels, centred, as title1
lays it out.
"""
import re
import subprocess
import sys
import time

UPPER_HALF = "\u2580"
TOLERANCE = 6  # per channel: two area averages may round a little differently
CLOSE_MEAN = 40  # per channel, on average: a palette's colours against the picture's own


def layout(columns, rows):
    width = min(columns, 8 * rows // 3)
    cell_rows = (3 * width + 4) // 8
    return (columns - width) // 2, (rows - cell_rows) // 2, width, cell_rows


def palette_rgb(index):
    if index < 16:
        return BASIC[index]
    if index >= 232:
        grey = 8 + 10 * (index - 232)
        return (grey, grey, grey)
    levels = [0, 95, 135, 175, 215, 255]
    cube = index - 16
    return (levels[cube // 36], levels[cube // 6 % 6], levels[cube % 6])


BASIC = [(0, 0, 0), (170, 0, 0), (0, 170, 0), (170, 85, 0), (0, 0, 170), (170, 0, 170),
         (0, 170, 170), (170, 170, 170), (85, 85, 85), (255, 85, 85), (85, 255, 85),
         (255, 255, 85), (85, 85, 255), (255, 85, 255), (85, 255, 255), (255, 255, 255)]


def colour(params, i):
    """The colour an extended SGR colour starting at params[i] ('2' or '5') selects, and the
    index after it."""
    if params[i] == 2:
        return tuple(params[i + 1:i + 4]), i + 4
    if params[i] == 5:
        return palette_rgb(params[i + 1]), i + 2
    return None, len(params)


def cells(capture_text):
    """Rows of (character, foreground, background) as tmux shows them; None is the default."""
    grid = []
    fg = bg = None
    for line in capture_text.split("\n"):
        row = []
        for token in re.findall(r"\x1b\[[0-9;]*m|.", line):
            if not token.startswith("\x1b["):
                row.append((token, fg, bg))
                continue
            params = [int(p) if p else 0 for p in token[2:-1].split(";")]
            i = 0
            while i < len(params):
                p = params[i]
                if p == 0:
                    fg = bg = None
                    i += 1
                elif p in (38, 48):
                    value, i = colour(params, i + 1)
                    if p == 38:
                        fg = value
                    else:
                        bg = value
                elif p == 39:
                    fg, i = None, i + 1
                elif p == 49:
                    bg, i = None, i + 1
                elif 30 <= p <= 37 or 90 <= p <= 97:
                    fg, i = BASIC[p - 30 if p < 90 else p - 82], i + 1
                elif 40 <= p <= 47 or 100 <= p <= 107:
                    bg, i = BASIC[p - 40 if p < 100 else p - 92], i + 1
                else:
                    i += 1
        grid.append(row)
    return grid


def picture(capture_text, columns, rows):
    """The picture's pixels as the pane shows them: a list of rows of RGB tuples (None where the
    pane shows the default colour or no cell)."""
    left, top, width, cell_rows = layout(columns, rows)
    grid = cells(capture_text)
    pixels = []
    for r in range(top, top + cell_rows):
        upper, lower = [], []
        for c in range(left, left + width):
            char, fg, bg = grid[r][c] if r < len(grid) and c < len(grid[r]) else (" ", None, None)
            upper.append(fg if char == UPPER_HALF else bg)
            lower.append(bg)
        pixels += [upper, lower]
    return pixels


def expected_pixels(text, width, height):
    pixels = [[None] * width for _ in range(height)]
    for match in re.finditer(r"^(\d+),(\d+): \((\d+),(\d+),(\d+)", text, re.M):
        x, y, r, g, b = map(int, match.groups())
        pixels[y][x] = (r, g, b)
    return pixels


def pixel_rows(y0, y1, height):
    return range(y0 * height // 200, min(height, (y1 + 1) * height // 200))


def capture(socket):
    result = subprocess.run(["tmux", "-S", socket, "capture-pane", "-e", "-p", "-N", "-t", "e2e"],
                            capture_output=True, text=True, encoding="utf-8", errors="replace")
    return result.stdout if result.returncode == 0 else None


def matches(shown, expected, y0, y1):
    height = len(shown)
    for y in pixel_rows(y0, y1, height):
        for x, pixel in enumerate(shown[y]):
            if pixel is None or expected[y][x] is None:
                return False
            if max(abs(a - b) for a, b in zip(pixel, expected[y][x])) > TOLERANCE:
                return False
    return True


def close(shown, expected, y0, y1):
    total = count = 0
    for y in pixel_rows(y0, y1, len(shown)):
        for x, pixel in enumerate(shown[y]):
            if pixel is None or expected[y][x] is None:
                return False
            total += sum(abs(a - b) for a, b in zip(pixel, expected[y][x]))
            count += 3
    return count > 0 and total / count <= CLOSE_MEAN


def margins_black(capture_text, columns, rows):
    left, top, width, cell_rows = layout(columns, rows)
    grid = cells(capture_text)
    for r in range(rows):
        for c in range(columns):
            if top <= r < top + cell_rows and left <= c < left + width:
                continue
            _, _, bg = grid[r][c] if r < len(grid) and c < len(grid[r]) else (" ", None, None)
            if bg != (0, 0, 0):
                return False
    return True


def garbled(capture_text):
    for sequence in re.findall(r"\x1b\[([0-9;]*)m", capture_text):
        numbers = [int(p) if p else 0 for p in sequence.split(";")]
        i = 0
        while i < len(numbers):
            if numbers[i] in (38, 48):
                i += 5 if i + 1 < len(numbers) and numbers[i + 1] == 2 else 3
                continue
            if numbers[i] in (2, 4, 5, 7):
                return True
            i += 1
    return False


def lit(shown, y0, y1):
    return any(p not in (None, (0, 0, 0)) for y in pixel_rows(y0, y1, len(shown)) for p in shown[y])


def main(argv):
    mode, socket = argv[1], argv[2]
    if mode == "garbled":
        text = capture(socket)
        return 0 if text is not None and garbled(text) else 1
    expected = None
    y0 = y1 = 0
    if mode in ("match", "close"):
        expected_path = argv[3]
        columns, rows, y0, y1 = map(int, argv[4:8])
        seconds = float(argv[8])
    elif mode == "margins":
        columns, rows = map(int, argv[3:5])
        seconds = float(argv[5])
    else:
        columns, rows, y0, y1 = map(int, argv[3:7])
        seconds = float(argv[7])
    _, _, width, cell_rows = layout(columns, rows)
    if expected is None and mode in ("match", "close"):
        expected = expected_pixels(open(expected_path).read(), width, 2 * cell_rows)
    test = {"match": lambda shown, text: matches(shown, expected, y0, y1),
            "close": lambda shown, text: close(shown, expected, y0, y1),
            "margins": lambda shown, text: margins_black(text, columns, rows),
            "lit": lambda shown, text: lit(shown, y0, y1)}[mode]
    deadline = time.monotonic() + seconds
    while True:
        text = capture(socket)
        if text is not None:
            if test(picture(text, columns, rows), text):
                return 0
        if time.monotonic() > deadline:
            return 1
        time.sleep(0.05)


if __name__ == "__main__":
    sys.exit(main(sys.argv))
