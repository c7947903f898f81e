"""Checks that a screenshot of the window shows a 320x200 frame as the window host scales it.

    compare_picture.py [--tolerance N] [--finer-than K] REFERENCE.png SHOT.png [SHOT.png ...]

Passes (exit 0) when any of the shots matches. The picture fills the window's largest centred
4:3 rectangle; at two or more output pixels per source pixel each way, the centre of a source
pixel's scaled block shows its colour unblended, give or take a little for rounding (3 in each
channel, or N: a screen of fewer bits a level keeps only their top ones). With --finer-than K,
the picture's rows and columns must also change at places that are not multiples of K: a picture
drawn at 1/K of the shot's resolution and enlarged K times changes only at multiples of K. Pictures are read
through ImageMagick's convert as PPM, so that no imaging module is needed.
"""
import subprocess
import sys

CONVERT = "/usr/bin/convert"
TOLERANCE = 3


def read_ppm(path):
    data = subprocess.run([CONVERT, path, "-depth", "8", "ppm:-"], check=True,
                          capture_output=True).stdout
    fields = []
    at = 0
    while len(fields) < 4:
        while data[at:at + 1].isspace():
            at += 1
        start = at
        while not data[at:at + 1].isspace():
            at += 1
        fields.append(data[start:at])
    width, height = int(fields[1]), int(fields[2])
    pixels = data[at + 1:]
    return width, height, pixels


def pixel(picture, x, y):
    width, _, pixels = picture
    at = 3 * (y * width + x)
    return tuple(pixels[at:at + 3])


def matches(reference, shot, tolerance, finer_than):
    ref_width, ref_height, _ = reference
    width, height, _ = shot
    pic_width, pic_height = width, width * 3 // 4
    if pic_height > height:
        pic_width, pic_height = height * 4 // 3, height
    left, top = (width - pic_width) // 2, (height - pic_height) // 2
    checked = coloured = wrong = 0
    for y in range(ref_height):
        for x in range(ref_width):
            colour = pixel(reference, x, y)
            sx = left + (2 * x + 1) * pic_width // (2 * ref_width)
            sy = top + (2 * y + 1) * pic_height // (2 * ref_height)
            seen = pixel(shot, sx, sy)
            checked += 1
            coloured += colour != (0, 0, 0)
            if any(abs(a - b) > tolerance for a, b in zip(seen, colour)):
                wrong += 1
    # The letterbox: every pixel outside the picture black.
    lit = sum(1 for y in range(0, height, 2) for x in range(0, width, 2)
              if not (left <= x < left + pic_width and top <= y < top + pic_height)
              and pixel(shot, x, y) != (0, 0, 0))
    # Where the picture changes from one row (column) to the next, by the parity against K.
    off_grid = 0
    if finer_than > 1:
        for y in range(top + 1, top + pic_height):
            if (y - top) % finer_than and any(
                    pixel(shot, x, y) != pixel(shot, x, y - 1)
                    for x in range(left, left + pic_width, 7)):
                off_grid += 1
        for x in range(left + 1, left + pic_width):
            if (x - left) % finer_than and any(
                    pixel(shot, x, y) != pixel(shot, x - 1, y)
                    for y in range(top, top + pic_height, 7)):
                off_grid += 1
    print(f"{checked} pixels checked, {coloured} of them coloured, {wrong} wrong, "
          f"{lit} lit outside the {pic_width}x{pic_height} picture"
          + (f", {off_grid} edges off the grid of {finer_than}" if finer_than > 1 else ""))
    return (coloured > 1000 and wrong == 0 and lit == 0
            and (finer_than <= 1 or off_grid > 0))


def main():
    args = sys.argv[1:]
    tolerance, finer_than = TOLERANCE, 1
    while args[:1] in (["--tolerance"], ["--finer-than"]):
        if args[0] == "--tolerance":
            tolerance = int(args[1])
        else:
            finer_than = int(args[1])
        args = args[2:]
    reference = read_ppm(args[0])
    for path in args[1:]:
        try:
            shot = read_ppm(path)
        except subprocess.CalledProcessError:
            print(f"{path}: unreadable")
            continue
        print(path, end=": ")
        if matches(reference, shot, tolerance, finer_than):
            return 0
    return 1


if __name__ == "__main__":
    sys.exit(main())
